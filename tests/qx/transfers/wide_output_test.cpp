// Outputs wider than their format holds are refused before anything is written; at the limit
// they are written so that an independent reader (readstat's program, scipy, R) reads every
// column. MAT-files and R workspaces have no limit on variables: a data set wider than a transport
// library holds reads back whole.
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
        const char *tag;  // the output's format tag, "" for its extension's
        const char *output;
        int limit;        // 0: none; `kWide` variables are written
        std::string refusal;
    };
    constexpr int kWide = 10000;
    // A SAS data set keeps the names and formats of its variables in one text of at most 32,767
    // bytes: names v0 ... v3062 and the format BEST take 32,772 bytes from 3,063 variables.
    for (const Case &c : {Case{"", "wide.xpt", 9999, "holds at most 9999 variables"},
                          Case{"", "wide.sas7bdat", 3062, "a SAS data set holds at most 32767"},
                          Case{"", "wide.dta", 32767, "holds at most 32767 variables"},
                          Case{"matlab", "wide.mat", 0, ""}, Case{"", "wide.RData", 0, ""}}) {
        SCOPED_TRACE(c.output);
        const std::vector<int> widths = c.limit > 0 ? std::vector<int>{c.limit, c.limit + 1} : std::vector<int>{kWide};
        for (int columns : widths) {
            std::string header, row;
            for (int i = 0; i < columns; i++) {
                header += (i ? ",v" : "v") + std::to_string(i);
                row += (i ? "," : "") + std::to_string(i % 97);
            }
            qx_test::write_file(dir / "wide.csv", header + "\n" + row + "\n");
            unlink((dir / c.output).c_str());
            std::vector<std::string> args = {"wide.csv", c.output, "-y"};
            if (*c.tag != '\0') args.insert(args.begin() + 1, c.tag);
            RunResult r = qx_test::run_program(kQx, args, dir.path, env);
            if (c.limit > 0 && columns > c.limit) {
                EXPECT_NE(r.status, 0);
                EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
                EXPECT_FALSE(qx_test::file_exists(dir / c.output));
                continue;
            }
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string last = std::to_string((columns - 1) % 97);
            if (c.limit == 0) {
                // scipy reads a level 5 MAT-file, R its workspace: every variable, the last in place.
                const std::string name = "v" + std::to_string(columns - 1);
                RunResult back =
                    std::string(c.output) == "wide.mat"
                        ? qx_test::run_program("/usr/bin/python3",
                                               {"-c", "import scipy.io\nm = scipy.io.loadmat('wide.mat')\n"
                                                      "print(len([k for k in m if not k.startswith('__')]), int(m['" +
                                                          name + "'][0][0]))\n"},
                                               dir.path, env)
                        : qx_test::run_program("/usr/bin/Rscript",
                                               {"-e", "load('wide.RData'); d <- get(ls()[1]); cat(ncol(d), d$" + name +
                                                          ", sep = ' '); cat('\\n')"},
                                               dir.path, env);
                EXPECT_EQ(back.out, std::to_string(columns) + " " + last + "\n") << back.err;
                continue;
            }
            RunResult read = qx_test::run_program("/usr/bin/readstat", {c.output, "back.csv"}, dir.path, env);
            ASSERT_EQ(read.status, 0) << read.err;
            std::string back = qx_test::read_file(dir / "back.csv");
            size_t line = back.find('\n');
            ASSERT_NE(line, std::string::npos);
            EXPECT_EQ(qx_test::count_of(back.substr(0, line), ",") + 1, columns);
            EXPECT_NE(back.find("," + last), std::string::npos);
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
