/* command_file_test.cpp - the generated command file: its statements, the names it refuses,
 * the password it never writes, a failed write, and (the strong check) the same output from qx
 * running the file as from the engine transferring the same description in-process. */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/tools/command_file.h"
#include "gui/workflow/format_catalogue.h"
#include "tests/gui/support/gui_test.h"

namespace {

int row_of(const char *keyword, int code)
{
    for (int r = 0; r < GUI_FORMAT_ROWS; r++)
        if (gui_format_table[r].engine_code == code && std::strcmp(gui_format_table[r].keyword, keyword) == 0 &&
            (gui_format_table[r].flags & FMT_VARIANT) == 0)
            return r;
    ADD_FAILURE() << "no row " << keyword;
    return 0;
}

transfer_description csv_to_csv(const std::string &in, const std::string &out)
{
    transfer_description d;
    d.date_text = "today";
    d.engine_version = "1";
    d.system_description = "Linux";
    d.input_row = row_of("delim", QXF_DELIMITED);
    d.output_row = row_of("delim", QXF_DELIMITED);
    d.input_spec = in;
    d.output_spec = out;
    d.opt_overwrite = 0;
    d.options.bound_texts[26] = "'";
    return d;
}

std::vector<transfer_variable> variables(int n, int selected)
{
    std::vector<transfer_variable> v;
    for (int i = 0; i < n; i++)
        v.push_back({"v" + std::to_string(i), "v" + std::to_string(i), i < selected ? 1 : 0, 0, 0});
    return v;
}

} // namespace

TEST(CommandFile, KeepOrDropListByCountOfDeselected)
{
    struct Case { int n, selected; const char *block; };
    const Case cases[] = {
        {10, 4, "\r\n#delimit ;\r\nkeep\r\nv0\r\nv1\r\nv2\r\nv3\r\n;\r\n#delimit cr\r\n"},
        {10, 5, "\r\n#delimit ;\r\ndrop\r\nv5\r\nv6\r\nv7\r\nv8\r\nv9\r\n;\r\n#delimit cr\r\n"},
        {3, 1, "\r\n#delimit ;\r\nkeep\r\nv0\r\n;\r\n#delimit cr\r\n"},
        {2, 1, "\r\n#delimit ;\r\ndrop\r\nv1\r\n;\r\n#delimit cr\r\n"},
        {3, 3, ""},
    };
    for (const Case &c : cases) {
        transfer_description d = csv_to_csv("/tmp/a.csv", "/tmp/b.csv");
        d.variables = variables(c.n, c.selected);
        const std::string text = generate_command_file(d).text();
        if (c.block[0] != '\0')
            EXPECT_NE(text.find(c.block), std::string::npos) << c.n << "/" << c.selected << "\n" << text;
        else
            EXPECT_EQ(text.find("#delimit"), std::string::npos) << text;
    }
}

TEST(CommandFile, StatementsInTheFormQxReads)
{
    transfer_description d = csv_to_csv("/tmp/in put.csv", "/tmp/b.csv");
    d.variables = variables(3, 2);
    d.variables[0].output_name = d.variables[0].input_name = "first name";
    d.variables[0].type_changed = 1;
    d.variables[0].target_type = QXT_STRING;
    d.variables[1].type_changed = 1;
    d.variables[1].target_type = QXT_DOUBLE;
    d.types_changed = 1;
    d.where = "where v1 > 2\nand v1 < 9";
    d.write_log = 1;
    d.log_file = "/tmp/t.qxlog";
    d.log_mode = 1;
    d.opt_double = 0;
    const std::string text = generate_command_file(d).text();
    EXPECT_EQ(text.rfind("// This Dravonel command file was automatically generated on today (v1, Linux)\n"
                         "//ENCODING UTF-8\nlog using /tmp/t.qxlog \r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("types inline\r\n   \"first name\" string\r\n   v1 double\r\n;"), std::string::npos) << text;
    /* The where text becomes one line; the copy statement follows on its own line. */
    EXPECT_NE(text.find("where v1 > 2 and v1 < 9\r\ncopy  \"/tmp/in put.csv\" delim /tmp/b.csv  -y -OF\r\n"
                        "\r\nquit\r\n"),
              std::string::npos)
        << text;
    /* Option names padded to 18 columns; the writing delimiter from its record. */
    EXPECT_NE(text.find("set delimiter-wr       comma\n"), std::string::npos) << text;
    EXPECT_NE(text.find("set date-format-wr     \"%x\"\n"), std::string::npos) << text;
}

TEST(CommandFile, NamesQxCouldNotReadBackAreRefused)
{
    struct Case { const char *name; const char *why; };
    const Case cases[] = {{"a\"b", "a double quote"}, {"a;b", "a ';'"}, {"x//y", "\"//\""},
                          {"a\nb", "a line break"}, {"a\tb", "a control character"},
                          {"it's", "a single quote"}};
    for (const Case &c : cases) {
        for (int where = 0; where < 3; where++) {
            transfer_description d = csv_to_csv("/tmp/a.csv", "/tmp/b.csv");
            d.variables = variables(3, 2);
            if (where == 0) d.variables[2].output_name = c.name;
            if (where == 1) d.variables[0].input_name = c.name;
            if (where == 2) d.input_table = c.name;
            const generated_program p = generate_command_file(d);
            EXPECT_TRUE(p.fragments.empty()) << c.name;
            EXPECT_NE(p.refusal.find(c.why), std::string::npos) << p.refusal;
            EXPECT_NE(p.refusal.find(c.name), std::string::npos) << p.refusal;
        }
    }
}

TEST(CommandFile, WhereTextWithACommentMarkIsRefused)
{
    transfer_description d = csv_to_csv("/tmp/a.csv", "/tmp/b.csv");
    d.where = "where url == \"http://x\"";
    const generated_program p = generate_command_file(d);
    EXPECT_TRUE(p.fragments.empty());
    EXPECT_NE(p.refusal.find("http://x"), std::string::npos) << p.refusal;
}

TEST(CommandFile, DatabasePasswordNeverWritten)
{
    transfer_description d = csv_to_csv("", "/tmp/b.csv");
    for (int r = 0; r < GUI_FORMAT_ROWS; r++)
        if (gui_format_table[r].engine_code == QXF_ODBC)
            d.input_row = r;
    d.input_database.connect_string = "DSN=sales;UID=ann;PWD=s3cret;DATABASE=q";
    d.input_table = "orders 2024";
    const std::string text = generate_command_file(d).text();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_NE(text.find("DBR connstr DSN=sales;UID=ann;DATABASE=q\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("add PWD=<password>;"), std::string::npos) << text;
    EXPECT_NE(text.find("DBR table \"orders 2024\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("copy odbc  delim"), std::string::npos) << text;
}

TEST(CommandFile, FailedWriteIsReported)
{
    TempFolder folder;
    std::string reason;
    EXPECT_EQ(write_command_file(folder.file("no/such/x.qxcmd"), {"a"}, &reason), -1);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(write_command_file("/dev/full", {"quit\n"}, &reason), -1);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(write_command_file(folder.file("x.qxcmd"), {"a", "b\n"}, &reason), 0);
    EXPECT_EQ(read_text_file(folder.file("x.qxcmd")), "ab\n");
}

TEST(CommandFile, OptionDumpHoldsTheStoredOptionsInUpperCase)
{
    option_record *sep = QX_GetOptionDesc(25);  /* delimiter-wr */
    option_record *date = QX_GetOptionDesc(12); /* date-format-wr: the date group */
    const option_record saved_sep = *sep, saved_date = *date;
    char sep_text[] = "semicolon", date_text[] = "%Y-%m-%d ";
    sep->flags |= OPT_USER_SET;
    sep->setting = sep_text;
    date->flags |= OPT_USER_SET;
    date->setting = date_text;
    std::string all;
    for (const std::string &line : option_dump_lines("9.1", "12/17/26"))
        all += line;
    *sep = saved_sep;
    *date = saved_date;
    EXPECT_EQ(all.rfind("//This Dravonel v9.1 file was generated 12/17/26\r\n\r\n", 0), 0u) << all;
    EXPECT_NE(all.find("set delimiter-wr       SEMICOLON\n"), std::string::npos) << all;
    EXPECT_NE(all.find("set date-format-wr     \"%Y-%M-%D\"\n"), std::string::npos) << all;
}

/* ---- The generated file run by qx against the engine's own transfer ------------------- */

namespace {

struct SavedRecord {
    int index;
    option_record saved;
};

/* Sets engine record index from text as the console's set statement does, with the window's
 * setting text; restored by the guard. */
class OptionGuard {
public:
    ~OptionGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            *QX_GetOptionDesc(it->index) = it->saved;
        for (char *text : copies_)
            std::free(text);
    }
    void set(int index, const char *text)
    {
        option_record *r = QX_GetOptionDesc(index);
        saved_.push_back({index, *r});
        char *setting = nullptr;
        QX_AssignString(&setting, text, 0);
        copies_.push_back(setting);
        r->setting = setting;
        const uint32_t kind = r->flags & (OPT_YES_NO | OPT_INTEGER | OPT_STRING | OPT_KEYWORD |
                                          OPT_CHARACTER | OPT_KEYWORD_OR_CHAR);
        if (kind == OPT_YES_NO) {
            r->value = QX_ParseYesNo(text, nullptr, 0);
        } else if (kind == OPT_KEYWORD || kind == OPT_KEYWORD_OR_CHAR) {
            const int found = QX_FindKeyword(r->text, text);
            r->value = found >= 0 ? found : static_cast<unsigned char>(text[0]);
        } else if (kind == OPT_STRING) {
            char *copy = nullptr;
            QX_AssignString(&copy, text, 0);
            copies_.push_back(copy);
            r->text = copy;
        } else if (kind == OPT_CHARACTER) {
            r->value = std::strcmp(text, "none") == 0 ? 0 : static_cast<unsigned char>(text[0]);
        } else {
            r->value = std::atoi(text);
        }
    }

private:
    std::vector<SavedRecord> saved_;
    std::vector<char *> copies_;
};

/* The transfer of d through the engine in this process. */
int engine_transfer(const transfer_description &d)
{
    static transfer_settings settings;
    std::memset(&settings, 0, sizeof settings);
    const int env = QX_OpenEnvironment();
    if (env < 0)
        return -1;
    const int in_code = gui_format_table[d.input_row].engine_code;
    const int out_code = gui_format_table[d.output_row].engine_code;
    int rc = -2;
    QX_SetTransferSettings(env, out_code, &settings, QXPH_INPUT);
    if (QX_OpenInputFile(env, in_code, d.input_spec.c_str()) == 0 && QX_ReadDict(env) > 0) {
        QX_SelectAllVars(env);
        for (size_t v = 0; v < d.variables.size(); v++) {
            if (d.variables[v].type_changed)
                QX_SetTType(env, static_cast<int>(v), d.variables[v].target_type);
            if (!d.variables[v].selected)
                QX_SetVarSelect(env, static_cast<int>(v), 0);
        }
        QX_ParseWhere(env, d.where.c_str(), 1);
        QX_SetTransferSettings(env, out_code, &settings, QXPH_OUTPUT);
        if (out_code == QXF_DELIMITED)
            QX_TxtWritePrecision(env, 15);
        if (QX_OpenOutFile(env, out_code, d.output_spec.c_str()) == 0) {
            while (QX_TransferNRecords(env, 1000) == 1000) {
            }
            rc = 0;
        }
    }
    if (QX_CloseFiles(env) != 0)
        rc = -3;
    QX_CloseEnvironment(env);
    return rc;
}

/* Any file of the engine as delimited text, for comparing outputs that carry a time stamp. */
std::string as_text(const std::string &path, int code, const std::string &text_path)
{
    static transfer_settings settings;
    const int env = QX_OpenEnvironment();
    QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_INPUT);
    QX_OpenInputFile(env, code, path.c_str());
    QX_ReadDict(env);
    QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_OUTPUT);
    QX_TxtWritePrecision(env, 15);
    QX_OpenOutFile(env, QXF_DELIMITED, text_path.c_str());
    while (QX_TransferNRecords(env, 1000) == 1000) {
    }
    QX_CloseFiles(env);
    QX_CloseEnvironment(env);
    return read_text_file(text_path);
}

/* qx on the command file; its console text. */
std::string run_qx(const std::string &command_file, int *status)
{
    std::string out;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return out;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        execl(QX_BINARY, QX_BINARY, command_file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
    waitpid(pid, status, 0);
    return out;
}

} // namespace

TEST(CommandFile, QxRunningTheFileGivesTheEngineTransfersOutput)
{
    TempFolder folder;
    write_text_file(folder.file("in.csv"),
                    "id,name,score,when,flag\n"
                    "1,Ann,2.5,2024-01-31,y\n"
                    "2,Bob Bo,,2023-12-01,n\n"
                    "3,\"Cy, Jr\",7.25,2020-02-29,y\n"
                    "4,Dee,10,1999-07-04,n\n"
                    "5,Eve,-3,2001-09-11,y\n");

    struct Case {
        const char *label;
        const char *out_keyword;
        int out_code;
        int selected_mask; /* bit v: variable v selected */
        const char *where;
        std::vector<std::pair<int, const char *>> options;
        int retype; /* variable given type QXT_STRING, or -1 */
    };
    const Case cases[] = {
        {"all", "delim", QXF_DELIMITED, 0x1f, "", {}, -1},
        {"keep-where-semicolon", "delim", QXF_DELIMITED, 0x05, "where score > 2",
         {{25, "semicolon"}, {27, "NA"}, {28, "N"}}, -1},
        {"drop-types-dates", "delim", QXF_DELIMITED, 0x1d, "where id <= 4",
         {{12, "%Y/%m/%d"}, {25, "tab"}, {15, "comma"}, {16, "first-row"}}, 0},
        {"stata", "stata", QXF_STATA, 0x1b, "where flag == \"y\"", {{31, "Y"}}, -1},
        {"spss", "spss", QXF_SPSS, 0x0f, "where id > 1", {{7, "none"}}, 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OptionGuard guard;
        for (const auto &[index, text] : c.options)
            guard.set(index, text);
        const std::string ext = c.out_code == QXF_DELIMITED ? ".csv" : c.out_code == QXF_STATA ? ".dta" : ".sav";
        const std::string by_engine = folder.file("engine" + std::to_string(n) + ext);
        /* A blank and a ';' in a file name are read back (quoted, in a statement that ends at
         * its line end). */
        const std::string by_qx = folder.file("qx out;" + std::to_string(n) + ext);
        n++;

        transfer_description d = csv_to_csv(folder.file("in.csv"), by_engine);
        d.output_row = row_of(c.out_keyword, c.out_code);
        const char *names[] = {"id", "name", "score", "when", "flag"};
        for (int v = 0; v < 5; v++)
            d.variables.push_back({names[v], names[v], (c.selected_mask >> v) & 1, v == c.retype, QXT_STRING});
        d.types_changed = c.retype >= 0;
        d.where = c.where;
        if (c.out_code == QXF_DELIMITED) {
            const option_record *quote = QX_GetOptionDesc(26);
            d.options.bound_texts[26] = quote->setting != nullptr ? quote->setting : quote->default_text;
            d.options.aw_missing = QX_GetOptionDesc(27)->setting ? QX_GetOptionDesc(27)->setting : "";
        }
        ASSERT_EQ(engine_transfer(d), 0);

        d.output_spec = by_qx;
        const generated_program program = generate_command_file(d);
        ASSERT_TRUE(program.refusal.empty()) << program.refusal;
        const std::string command_file = folder.file("run" + std::to_string(n) + ".qxcmd");
        ASSERT_EQ(write_command_file(command_file, program.fragments, nullptr), 0);
        int status = 0;
        const std::string console = run_qx(command_file, &status);
        ASSERT_TRUE(file_exists(by_qx)) << program.text() << "\n--- qx said:\n" << console;

        if (c.out_code == QXF_DELIMITED) {
            EXPECT_EQ(read_text_file(by_qx), read_text_file(by_engine)) << program.text() << console;
            if (std::strcmp(c.label, "keep-where-semicolon") == 0)
                EXPECT_NE(read_text_file(by_qx).find("3;7.25"), std::string::npos) << read_text_file(by_qx);
        } else {
            EXPECT_EQ(as_text(by_qx, c.out_code, by_qx + ".csv"), as_text(by_engine, c.out_code, by_engine + ".csv"))
                << program.text() << console;
        }
    }
}

/* An output the engine does not write (the window never offers it): the file names it as the
 * window would, and qx running it says so, writes nothing and fails. */
TEST(CommandFile, QxRefusesAnOutputTheEngineDoesNotWriteByItsName)
{
    TempFolder folder;
    write_text_file(folder.file("in.csv"), "id,when\n1,2024-01-31\n");
    transfer_description d = csv_to_csv(folder.file("in.csv"), folder.file("series.rat"));
    d.output_row = row_of("rats", QXF_RATS);
    d.variables = {{"id", "id", 1, 0, 0}, {"when", "when", 1, 0, 0}};
    const generated_program program = generate_command_file(d);
    ASSERT_TRUE(program.refusal.empty()) << program.refusal;
    EXPECT_NE(program.text().find("rats"), std::string::npos) << program.text();
    const std::string command_file = folder.file("run.qxcmd");
    ASSERT_EQ(write_command_file(command_file, program.fragments, nullptr), 0);
    int status = 0;
    const std::string console = run_qx(command_file, &status);
    EXPECT_NE(console.find("RATS is not supported"), std::string::npos) << program.text() << console;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << console;
    EXPECT_FALSE(file_exists(folder.file("series.rat")));
}
