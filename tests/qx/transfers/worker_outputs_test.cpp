// The same transfers by the real qx with one worker thread and with several: every output file
// byte for byte, the messages and the exit status alike. The generated input is a few batches
// long, so that several batches are in flight at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;
const std::string kCorpus = std::string(QX_SOURCE_DIR) + "/tests/engine/fixtures/corpus/";

// 10,000 records: integers, decimals of 15 digits, strings with the delimiter and quotes, empty
// fields, dates, and date-times of which some have milliseconds (that the default writing
// pattern does not show: one warning at the end of the transfer).
std::string big_csv()
{
    std::string text = "id,amount,name,day,stamp\n";
    char line[256];
    for (int i = 1; i <= 10000; ++i) {
        const char *name = i % 97 == 0 ? "\"a, \"\"quoted\"\" b\"" : i % 13 == 0 ? "" : "plain";
        std::snprintf(line, sizeof line, "%d,%s,%s%d,%04d-%02d-%02d,2021-05-%02d 07:08:%02d%s\n", i,
                      i % 11 == 0 ? "" : std::to_string(i * 1.37 / 3).c_str(), name, i % 7, 1990 + i % 30,
                      1 + i % 12, 1 + i % 28, 1 + i % 28, i % 60, i % 1000 == 0 ? ".250" : "");
        text += line;
    }
    return text;
}

// A file's bytes with the moment of writing blanked out: the statistical formats record it.
std::string without_timestamp(const std::string &name, std::string bytes)
{
    auto ends_with = [&name](const char *ext) {
        std::string e = ext;
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends_with(".sav") && bytes.size() > 109) bytes.replace(92, 17, 17, '#');  // date and time
    if (ends_with(".dta")) {
        size_t at = bytes.find("<timestamp>");
        size_t end = bytes.find("</timestamp>");
        if (at != std::string::npos && end != std::string::npos && end > at) bytes.erase(at, end - at);
    }
    return bytes;
}

struct Outcome {
    RunResult run;
    std::map<std::string, std::string> files;  // by name; "<missing>" when not written
};

// Runs a command file in a folder of its own that holds big.csv; `chunk`, when given, the bytes of
// the stretches the delimited reader's workers take.
Outcome run_with(const char *workers, const std::string &statements, const std::vector<std::string> &outputs,
                 const char *chunk = "")
{
    TempDir dir;
    qx_test::write_file(dir / "big.csv", big_csv());
    qx_test::write_file(dir / "job.qxcmd", statements + "quit\n");
    std::map<std::string, std::string> env = {{"QX_WORKERS", workers},
                                              {"QX_MACHINE_SETTINGS", dir / "machine-settings.ini"}};
    if (*chunk != '\0') env["QX_DELIMITED_CHUNK"] = chunk;
    Outcome o{qx_test::run_program(kQx, {"job.qxcmd"}, dir.path, env), {}};
    for (const std::string &name : outputs) o.files[name] = without_timestamp(name, qx_test::read_file(dir / name));
    return o;
}

TEST(WorkerOutputs, OneWorkerAndFourWriteTheSame)
{
    const struct Case {
        const char *what;
        std::string statements;
        std::vector<std::string> outputs;
        bool fails;
        int time_warnings;  // times of the warning about milliseconds not shown
    } cases[] = {
        {"text to text, fixed, SPSS and Stata",
         "copy big.csv out.csv -y -v -m\ncopy big.csv fixed out.fix -y -v -m\ncopy big.csv out.sav -y -v -m\n"
         "copy big.csv out.dta -y -v -m\n",
         {"out.csv", "out.fix", "out.qxs", "out.sav", "out.dta"}, false, -1},
        {"text with a where filter, tabs and a missing-value text",
         "set delimiter-wr tab\nset missing-value-wr NA\ncopy big.csv out.txt -y -v -m where id > 3000\n",
         {"out.txt"}, false, 1},
        {"text into another character set", "set encoding-wr ISO-8859-1\ncopy big.csv out.csv -y -v -m\n",
         {"out.csv"}, false, 1},
        {"statistical files to text",
         "copy big.csv stat.sav -y -m\ncopy big.csv stat.dta -y -m\ncopy stat.sav a.csv -y -v -m\n"
         "copy stat.dta b.csv -y -v -m\ncopy " + kCorpus + "sas/productsales.sas7bdat c.csv -y -v -m\ncopy " +
             kCorpus + "spss/electric.sav d.csv -y -v -m\n",
         {"a.csv", "b.csv", "c.csv", "d.csv"}, false, -1},
        // Without a quote character a value holding the delimiter cannot be written: the transfer
        // stops at the same record with the same message, and leaves no output.
        {"a value the output cannot hold", "set quote-char-wr \"\"\ncopy big.csv bad.csv -y -v -m\n", {"bad.csv"},
         true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome one = run_with("1", c.statements, c.outputs);
        EXPECT_EQ(one.run.status != 0, c.fails) << one.run.out << one.run.err;
        for (const auto &[workers, chunk] : {std::pair<const char *, const char *>{"4", ""}, {"2", "4093"}}) {
            // Two workers on stretches of 4 KB: the reader's and the writer's jobs (three batches
            // of output) are in flight at once, each pool with fewer slots than there are jobs.
            SCOPED_TRACE(std::string(workers) + " workers" + (*chunk != '\0' ? ", small stretches" : ""));
            Outcome many = run_with(workers, c.statements, c.outputs, chunk);
            EXPECT_EQ(one.run.status, many.run.status);
            EXPECT_EQ(one.run.out, many.run.out);
            EXPECT_EQ(one.run.err, many.run.err);
            if (c.time_warnings >= 0) {
                EXPECT_EQ(qx_test::count_of(many.run.out + many.run.err, "fractions of a second"), c.time_warnings)
                    << many.run.out << many.run.err;
            }
            for (const std::string &name : c.outputs) {
                EXPECT_EQ(one.files[name] == "<missing>", c.fails) << name;
                EXPECT_TRUE(one.files[name] == many.files[name]) << name << " differs";
            }
        }
    }
}

}  // namespace
