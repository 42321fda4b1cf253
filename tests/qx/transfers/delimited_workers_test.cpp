// Delimited text read by several workers gives what one reader gives, byte for byte: the
// dictionary (types, widths, decimals, the number of cases), every record, every message and its
// line. The real qx runs each input once with one worker and with four workers cutting the file
// into stretches of a few dozen bytes, so that the cuts fall inside quoted line breaks, between
// the CR and the LF of a line end, and before the lines that change a column's type.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/qx/qx_process_support.h"

using qx_test::RunResult;
using qx_test::TempDir;

namespace {

const char kQx[] = QX_BINARY;

std::string two_digits(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

// 150 records: quoted fields holding line breaks (LF and CR LF) and doubled quotes, blank lines,
// short records and records with an empty field beyond the last variable; `score` turns from
// whole numbers to decimals, `born` from dates to numbers (a string in the end) and `late` from
// numbers to a text in the last records.
std::string mixed(const std::string &eol, bool final_eol)
{
    std::string s = "id,name,score,born,when,late,note" + eol;
    for (int i = 1; i <= 150; ++i) {
        std::string row = std::to_string(i) + ",";
        if (i % 7 == 0) row += "\"two" + eol + "lines, " + std::to_string(i) + "\"";
        else if (i % 5 == 0) row += "\"cr\r\nlf \"\"q\"\"\"";
        else row += "n" + std::to_string(i);
        row += "," + (i > 90 && i % 4 == 0 ? std::to_string(i) + ".125" : std::to_string(i * 10));
        row += "," + (i > 120 ? std::to_string(20200100 + i) : "2020-01-" + two_digits(i % 28 + 1));
        row += "," + two_digits(i % 24) + ":" + two_digits(i % 60) + (i == 140 ? ":07.250" : ":00");
        row += "," + (i == 149 ? std::string("n/a") : std::to_string(i % 9));
        if (i % 13 == 0) {
            s += row + eol;  // a short record
            continue;
        }
        row += (i % 11 == 0) ? std::string(",") : ",\"x\"\"y\"";
        if (i % 17 == 0) row += ",";  // an empty field beyond the last variable
        s += row;
        if (i < 150 || final_eol) s += eol;
        if (i % 19 == 0) s += eol;  // a blank line
    }
    return s;
}

class DelimitedWorkersTest : public ::testing::Test {
protected:
    struct Outcome {
        int status = 0;
        std::string out, err, schema, data;
    };

    // Runs `statements` then a copy of in.csv to a delimited text with its schema, which records
    // the dictionary the reader made.
    Outcome Run(const std::string &statements, const std::map<std::string, std::string> &env)
    {
        std::map<std::string, std::string> all = env;
        all["QX_MACHINE_SETTINGS"] = dir_ / "machine-settings.ini";
        qx_test::write_file(dir_ / "job.qxcmd", statements + "copy in.csv out.qxsd -y\nquit\n");
        unlink((dir_ / "out.qxsd").c_str());
        unlink((dir_ / "out.csv").c_str());
        RunResult r = qx_test::run_program(kQx, {"job.qxcmd"}, dir_.path, all);
        // The time a transfer took is the one thing that may differ.
        const std::regex took("\\([0-9.]+ seconds\\)");
        Outcome o{r.status, std::regex_replace(r.out, took, "(time)"), std::regex_replace(r.err, took, "(time)"), "", ""};
        if (qx_test::file_exists(dir_ / "out.qxsd")) o.schema = qx_test::read_file(dir_ / "out.qxsd");
        if (qx_test::file_exists(dir_ / "out.csv")) o.data = qx_test::read_file(dir_ / "out.csv");
        return o;
    }
    TempDir dir_;
};

TEST_F(DelimitedWorkersTest, FourWorkersReadWhatOneReads)
{
    const std::string lf = mixed("\n", true), crlf = mixed("\r\n", false);
    struct Case {
        const char *what;
        std::string text;
        std::string statements;
        bool fails;
    } cases[] = {
        {"LF, quoted line breaks", lf, "", false},
        {"CR LF, no final line end", crlf, "", false},
        {"byte-order mark", "\xEF\xBB\xBF" + lf, "", false},
        {"labels row", "id,name,score,born,when,late,note\n" + lf, "set var-labels-rd Y\n", false},
        {"a bad record late", lf + "151,a,1,2020-01-01,10:00:00,1,x,surplus\n152,b\n", "", true},
        {"a value that does not fit late", lf, "set max-lines-rd 20\n", true},
        {"a quote left open", lf + "151,\"open\n", "", true},
    };
    for (const Case &c : cases) {
        qx_test::write_file(dir_ / "in.csv", c.text);
        const Outcome one = Run(c.statements, {{"QX_WORKERS", "1"}});
        EXPECT_EQ(one.status != 0, c.fails) << c.what << "\n" << one.out << one.err;
        if (!c.fails) {
            EXPECT_NE(one.schema.find("cases 150"), std::string::npos) << c.what << "\n" << one.schema;
            EXPECT_NE(one.data.find("lines, 147"), std::string::npos) << c.what;
        }
        for (const char *chunk : {"23", "300"}) {
            const Outcome four = Run(c.statements, {{"QX_WORKERS", "4"}, {"QX_DELIMITED_CHUNK", chunk}});
            const std::string at = std::string(c.what) + ", stretches of " + chunk + " bytes";
            EXPECT_EQ(four.status, one.status) << at;
            EXPECT_EQ(four.out, one.out) << at;
            EXPECT_EQ(four.err, one.err) << at;
            EXPECT_EQ(four.schema, one.schema) << at;
            EXPECT_EQ(four.data, one.data) << at;
        }
    }
}

}  // namespace
