/* system_commands.cpp - dir; del, cd, cds, pwd, dos (shell), "!" and drive changes. */
#include "qx/commands/system_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "qx/commands/dir_listing.h"
#include "qx/language/command_handlers.h"
#include "qx/language/messages.h"
#include "common/utf8_file.h"

void run_shell_command(const char *text)
{
    fflush(stdout);
    fflush(stderr);
    if (log_file != nullptr)
        fflush(log_file);
    if (system(text) != 0)
        qx_message("Cannot execute command: %s", text, QX_MSG_ERROR);
}

void dir_command(const char *spec)
{
    if (spec == nullptr)
        spec = "*";
    spec = skip_blanks(spec);
    file_list *list = list_files(spec, nullptr, 1);
    if (list == nullptr) {
        qx_message("Sorry, no files found for spec: %s", spec, 0);
        return;
    }
    char line[DIR_LINE_SIZE];
    for (int i = 0; i < list->count; ++i) {
        if (format_dir_line(list, i, line, sizeof line) == 0)
            qx_message("%s", line, 0);
    }
    free_file_list(list);
}

void change_directory(const char *text, int show_only, int silent)
{
    char current[PATH_MAX];
    if (!show_only) {
        if (text == nullptr)
            text = "";
        while (*text == ' ' || *text == '\t')
            ++text;
        if (*text == '\0') {
            /* No folder: show where we are (cds too). */
            if (getcwd(current, sizeof current) != nullptr)
                qx_message("%s", current, 0);
            else
                qx_message("Cannot read the current directory", nullptr, QX_MSG_ERROR);
            return;
        }
        if (chdir(text) != 0) {
            if (!silent)
                qx_message("Cannot change directory to: %s", text, QX_MSG_ERROR);
            return;
        }
    }
    if (silent)
        return;
    if (getcwd(current, sizeof current) == nullptr) {
        qx_message("Cannot read the current directory", nullptr, QX_MSG_ERROR);
        return;
    }
    if (show_only)
        qx_message("The current directory is: %s", current, 0);
    else
        qx_message("Directory changed to: %s", current, 0);
}

int cmd_dir(char **words, int count)
{
    dir_command(word_at(words, count, 0));
    return 0;
}

int immediate_delete(const char *statement, const char *rest)
{
    (void)statement;
    const char *name = skip_blanks(rest);
    if (utf8_remove(name) != 0)
        qx_message("Error deleting %s", name, QX_MSG_ERROR);
    return 1;
}

int immediate_cd(const char *statement, const char *rest)
{
    (void)statement;
    change_directory(rest, 0, 0);
    return 1;
}

int immediate_cds(const char *statement, const char *rest)
{
    (void)statement;
    change_directory(rest, 0, 1);
    return 1;
}

int immediate_pwd(const char *statement, const char *rest)
{
    (void)statement;
    change_directory(rest, 1, 0);
    return 1;
}

/* dos COMMAND, shell COMMAND: the text after the word's blank. */
int immediate_shell(const char *statement, const char *rest)
{
    (void)statement;
    if (*rest != '\0')
        run_shell_command(rest + 1);
    return 1;
}

/* !COMMAND: rest is the text after the '!'. */
int immediate_shell_escape(const char *statement, const char *rest)
{
    (void)statement;
    run_shell_command(rest);
    return 1;
}

/* X: there are no drive letters on this system. */
int immediate_drive(const char *statement, const char *rest)
{
    std::string word(statement, static_cast<size_t>(rest - statement));
    qx_message("Cannot change drive to %s", word.c_str(), QX_MSG_ERROR);
    return 1;
}
