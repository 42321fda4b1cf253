/* listings.cpp - varlab, vars and tables. */
#include "qx/commands/listings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qx/transfers/format_table.h"
#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/engine_message.h"
#include "qx/program/qx_globals.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "qx/transfers/transfer.h"
#include "common/text_nocase.h"
#include "common/utf8_file.h"
#include "qx/language/command_handlers.h"

namespace {

/* Opens name with the format of table row index; 0 when it is open. */
int open_input(int index, const char *name)
{
    return QX_OpenInputFile(engine_env, format_table[index].format_code, name);
}

std::string text_or_empty(const char *text)
{
    return text != nullptr ? std::string(text) : std::string();
}

/* The engine's reason for a failed open ("... is not supported"), shown after the listing's
 * own message so that the user learns why; nothing when the engine gave none. */
void show_open_reason(bool to_stdout)
{
    std::string why = engine_message(engine_env);
    if (why.empty())
        return;
    if (to_stdout)
        printf("%s\n", why.c_str());
    else
        qx_message(why.c_str(), nullptr, 0);
}

/* text left-aligned in width columns, as "%-*s" gives it (never cut). */
std::string padded(const std::string &text, size_t width)
{
    std::string out = text;
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

/* Runs one optimisation pass over the input with the letters that follow 'o' in a switch. */
void optimize(const char *letters)
{
    unsigned flags = QXZ_USE_DOUBLES;
    for (const char *p = letters; *p != '\0'; p++) {
        int c = ascii_lower(static_cast<unsigned char>(*p));
        if (c == 'f')
            flags &= ~QXZ_USE_DOUBLES;
        else if (c == 'd')
            flags |= QXZ_USE_DOUBLES;
        else if (c == 'c')
            flags |= QXZ_DROP_CONSTANTS;
    }
    QX_OptimizeInit(engine_env, flags);
    qx_message("Optimizing...", nullptr, 0);
    /* An interrupt given before this statement must not cut the pass short. */
    break_flag = 0;
    for (;;) {
        int r = QX_OptimizeDo(engine_env, 32);
        if (r < 0) {
            std::string why = engine_message(engine_env);
            if (!why.empty())
                qx_message("Optimization error: %s", why.c_str(), QX_MSG_ERROR);
            else
                qx_message("Optimization error. ", nullptr, QX_MSG_ERROR);
        }
        if (r < 32 || break_flag)
            break;
        show_spinner(1);
    }
}

/* The line of variable v: its name (quoted when it holds a blank), with t its type word, and
 * its label after "//" (to a file) or "-" (on the console). */
std::string variable_line(int v, bool typed, bool to_file)
{
    std::string name = text_or_empty(QX_GetVarName(engine_env, v));
    if (name.find(' ') != std::string::npos)
        name = "\"" + name + "\"";
    std::string line;
    if (typed)
        line = padded(name + ",", 15) + padded(target_type_word(QX_GetTType(engine_env, v)), 10);
    else
        line = padded(name, 15);
    std::string label = text_or_empty(QX_GetVarLabel(engine_env, v));
    if (!label.empty())
        line += std::string(to_file ? "//" : "-") + " " + label;
    return line;
}

} // namespace

const char *target_type_word(int type)
{
    static const char *const words[] = {"string", "byte", "int",  "long",    "float",
                                        "double", "date", "time", "datetime"};
    if (type < 0 || type > 8)
        return "unknown";
    return words[type];
}

int varlab_command(const char *file)
{
    int index = find_format(file, FIND_BY_EXTENSION, 0);
    if (index < 0)
        return -1;
    if (open_input(index, file) != 0) {
        printf("cannot open %s\n", file);
        show_open_reason(true);
        fflush(stdout);
        return -1;
    }
    int n = QX_ReadDict(engine_env);
    if (n < 0) {
        printf("Dict Read Error in file %s - %s\n", file, engine_message(engine_env));
        fflush(stdout);
        QX_CloseFiles(engine_env);
        return -1;
    }
    bool any = false;
    for (int v = 0; v < n; v++) {
        int labels = QX_GetNValueLabels(engine_env, v);
        if (labels <= 0)
            continue;
        any = true;
        printf("\n%s:\n", text_or_empty(QX_GetVarName(engine_env, v)).c_str());
        /* Values as the engine writes them: strings as they are, numbers in full (2.5 is no
         * 2), extended missing values by their letter. */
        for (int j = 0; j < labels; j++) {
            const char *value = nullptr;
            const char *label = nullptr;
            if (QX_GetValueLabelStr(engine_env, j, &value, &label) < 0)
                break;
            printf("\t %-4s %s\n", value != nullptr ? value : "", label != nullptr ? label : "");
        }
        printf("\n");
    }
    if (!any)
        printf("Sorry, no labels were found in the file\n");
    fflush(stdout);
    QX_CloseFiles(engine_env);
    return 0;
}

namespace {

/* The switches after vars' files: -o[LETTERS] runs the optimiser, -t shows target types.
 * Returns whether target types are shown. */
bool read_vars_switches(char **words, int first, int count)
{
    bool typed = false;
    for (int i = first; i < count; i++) {
        const char *word = words[i];
        if (word[0] == '\0' || word[1] == '\0')
            continue;
        int letter = ascii_lower(static_cast<unsigned char>(word[1]));
        if (letter == 'o')
            optimize(word + 2);
        else if (letter == 't')
            typed = true;
    }
    return typed;
}

/* The pending drop/keep statement applied to the n variables read. false after the error
 * message. */
bool select_listed_variables(int n)
{
    if (drop_keep_text == nullptr)
        return true;
    int r = QX_DoVarSelect(engine_env, drop_keep_text, 0, 1);
    if (r == 0 && strchr(drop_keep_text, '_') == nullptr) {
        qx_message("Bad drop/keep: %s", engine_message(engine_env), QX_MSG_ERROR);
        return false;
    }
    if (n + r == 0) {
        qx_message("Error: All variables were dropped", nullptr, QX_MSG_ERROR);
        return false;
    }
    qx_message(engine_message(engine_env), nullptr, 0);
    return true;
}

/* One line per selected variable of the n read, into out or as messages; then the count. */
void list_variables(int n, bool typed, FILE *out)
{
    int printed = 0;
    for (int v = 0; v < n; v++) {
        if (QX_GetVarSelect(engine_env, v) <= 0)
            continue;
        std::string line = variable_line(v, typed, out != nullptr);
        if (out != nullptr)
            fprintf(out, "%s\n", line.c_str());
        else
            qx_message(line.c_str(), nullptr, 0);
        printed++;
    }
    char summary[64];
    snprintf(summary, sizeof summary, "\n%d variables were printed", printed);
    qx_message(summary, nullptr, 0);
}

} // namespace

int vars_command(char **words, int count)
{
    if (words == nullptr || count < 1 || words[0] == nullptr)
        return 0;
    const char *infile = words[0];
    int index = find_format(infile, FIND_BY_EXTENSION, 0);
    if (index < 0) {
        qx_message("syntax: vars infile [outfile] [-o[d][c]]", nullptr, 0);
        return -1;
    }
    if (open_input(index, infile) != 0) {
        qx_message("Cannot open %s\n", infile, 0);
        show_open_reason(false);
        return -1;
    }
    int n = QX_ReadDict(engine_env);
    const char *outfile = count >= 2 && words[1][0] != '-' ? words[1] : nullptr;
    if (n <= 0) {
        std::string text = std::string("Dictionary Read Error in file ") + infile + " " +
                           (outfile != nullptr ? "//" : "-") + " " +
                           engine_message(engine_env);
        qx_message(text.c_str(), nullptr, 0);
        QX_CloseFiles(engine_env);
        return -1;
    }
    QX_SelectAllVars(engine_env);
    const bool typed = read_vars_switches(words, outfile != nullptr ? 2 : 1, count);
    if (!select_listed_variables(n)) {
        QX_CloseFiles(engine_env);
        return -1;
    }

    /* The output file is made only when there is a listing to write, so that a failure
     * before it leaves an existing file as it was. */
    FILE *out = nullptr;
    if (outfile != nullptr) {
        out = utf8_fopen(outfile, "w");
        if (out == nullptr) {
            QX_CloseFiles(engine_env);
            return -1;
        }
    }
    list_variables(n, typed, out);
    QX_CloseFiles(engine_env);
    if (out != nullptr && fclose(out) != 0) {
        qx_message("Error writing %s", outfile, QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

int tables_command(const char *source)
{
    int index = find_format_quiet(source, FIND_BY_TAG, 0);
    if (index < 0)
        index = find_format(source, FIND_BY_EXTENSION, 0);
    if (index < 0)
        return -1;
    if (open_input(index, source) != 0) {
        qx_message("cannot open %s\n", source, 0);
        show_open_reason(false);
        return -1;
    }
    /* Room for the longest name the engine gives; a name it cannot fit ends the listing. */
    char name[1024];
    if (QX_FormatHasMembers(engine_env) != 0) {
        int members = QX_ReadMembers(engine_env);
        for (int i = 0; i < members; i++) {
            if (QX_GetMemberName(engine_env, i, name, sizeof name) != 0)
                break;
            std::string qualified = text_or_empty(QX_GetQualifiedTname(engine_env, name));
            std::string line = "\t" + std::string(name);
            if (!qualified.empty())
                line += " - " + qualified;
            qx_message(line.c_str(), nullptr, 0);
        }
    } else {
        int pages = QX_GetWksNPages(engine_env);
        for (int i = 0; i < pages; i++) {
            if (QX_GetWksPageName(engine_env, i, name, sizeof name) != 0)
                break;
            qx_message((std::string("\t") + name).c_str(), nullptr, 0);
        }
    }
    QX_CloseFiles(engine_env);
    return 0;
}

int cmd_varlab(char **words, int count)
{
    if (count >= 1)
        varlab_command(words[0]);
    return 0;
}

int cmd_tables(char **words, int count)
{
    if (count >= 1)
        tables_command(words[0]);
    return 0;
}

int cmd_vars(char **words, int count)
{
    vars_command(words, count);
    return 0;
}
