// Outputs wider than their format holds are refused before anything is written; at the limit
// they are written so that an independent reader (readstat's program) reads every column.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;

TEST(WideOutputTest, EachWriterKnowsItsVariableLimit)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::map<std::string, std::string> env = {{"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    struct Case {
        const char *output;
        int limit;
        std::string refusal;
    };
    // A SAS data set keeps the names and formats of its variables in one text of at most 32,767
    // bytes: names v0 ... v3062 and the format BEST take 32,772 bytes from 3,063 variables.
    for (const Case &c : {Case{"wide.xpt", 9999, "holds at most 9999 variables"},
                          Case{"wide.sas7bdat", 3062, "a SAS data set holds at most 32767"},
                          Case{"wide.dta", 32767, "holds at most 32767 variables"}}) {
        SCOPED_TRACE(c.output);
        for (int columns : {c.limit, c.limit + 1}) {
            std::string header, row;
            for (int i = 0; i < columns; i++) {
                header += (i ? ",v" : "v") + std::to_string(i);
                row += (i ? "," : "") + std::to_string(i % 97);
            }
            qx_test::write_file(dir / "wide.csv", header + "\n" + row + "\n");
            unlink((dir / c.output).c_str());
            RunResult r = qx_test::run_program(kQx, {"wide.csv", c.output, "-y"}, dir.path, env);
            if (columns > c.limit) {
                EXPECT_NE(r.status, 0);
                EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
                EXPECT_FALSE(qx_test::file_exists(dir / c.output));
                continue;
            }
            ASSERT_EQ(r.status, 0) << r.err;
            RunResult read = qx_test::run_program("/usr/bin/readstat", {c.output, "back.csv"}, dir.path, env);
            ASSERT_EQ(read.status, 0) << read.err;
            std::string back = qx_test::read_file(dir / "back.csv");
            size_t line = back.find('\n');
            ASSERT_NE(line, std::string::npos);
            EXPECT_EQ(qx_test::count_of(back.substr(0, line), ",") + 1, columns);
            EXPECT_NE(back.find("," + std::to_string((columns - 1) % 97)), std::string::npos);
            unlink((dir / "back.csv").c_str());
            if (std::string(c.output) == "wide.sas7bdat") {
                // pandas reads the data set with its own reader: every name and value in place.
                RunResult pandas = qx_test::run_program(
                    "/usr/bin/python3",
                    {"-c", "import pandas as pd\nd = pd.read_sas('wide.sas7bdat')\n"
                           "print(d.shape[1], all(d.columns[i] == 'v%d' % i and d.iloc[0, i] == i % 97 "
                           "for i in range(d.shape[1])))\n"},
                    dir.path, env);
                EXPECT_EQ(pandas.out, std::to_string(columns) + " True\n") << pandas.err;
            }
        }
    }
}

} // namespace
