/* command_table.cpp - the command table and the dispatcher. */
#include "qx/language/command_table.h"

#include "qx/language/command_files.h"
#include "qx/language/messages.h"
#include "common/text_nocase.h"

namespace {

const char copy_refused[] = "Copy commands are illegal in an options file";
const char combine_refused[] = "Combine commands are illegal in an options file";
const char compare_refused[] = "Compare commands are illegal in an options file";

} // namespace

const command_entry command_table[] = {
    /* word      handler       refused in an options file   help topic */
    {"copy",     cmd_copy,     copy_refused,                "copy"},
    {"cp",       cmd_copy,     copy_refused,                "copy"},
    {"run",      cmd_copy,     copy_refused,                "copy"},
    {"transfer", cmd_copy,     copy_refused,                "copy"},
    {"quit",     cmd_quit,     nullptr,                     "commands"},
    {"q",        cmd_quit,     nullptr,                     "commands"},
    {"q()",      cmd_quit,     nullptr,                     "commands"},
    {"exit",     cmd_quit,     nullptr,                     "commands"},
    {"e",        cmd_quit,     nullptr,                     "commands"},
    {"ex",       cmd_ex,       nullptr,                     "commands"},
    {"range",    cmd_range,    nullptr,                     nullptr},
    {"comp",     cmd_comp,     compare_refused,             nullptr},
    {"log",      cmd_log,      nullptr,                     "commands"},
    {"dbw",      cmd_dbw,      nullptr,                     "odbc"},
    {"dbr",      cmd_dbr,      nullptr,                     "odbc"},
    {"varlab",   cmd_varlab,   nullptr,                     nullptr},
    {"tables",   cmd_tables,   nullptr,                     nullptr},
    {"sources",  cmd_sources,  nullptr,                     nullptr},
    {"time",     cmd_time,     nullptr,                     nullptr},
    {"break",    cmd_break,    nullptr,                     nullptr},
    {"help",     cmd_help,     nullptr,                     "help"},
    {"h",        cmd_help,     nullptr,                     "help"},
    {"dir",      cmd_dir,      nullptr,                     "commands"},
    {"ls",       cmd_dir,      nullptr,                     "commands"},
    {"bcomp",    cmd_bcomp,    nullptr,                     nullptr},
    {"vars",     cmd_vars,     nullptr,                     nullptr},
    {"set",      cmd_set,      nullptr,                     "set"},
    {"types",    cmd_types,    nullptr,                     nullptr},
    {"gen",      cmd_gen,      nullptr,                     nullptr},
    {"docfile",  cmd_docfile,  nullptr,                     nullptr},
    {"tcomp",    cmd_tcomp,    nullptr,                     nullptr},
    {"tcompw",   cmd_tcompw,   compare_refused,             nullptr},
    {"combine",  cmd_combine,  combine_refused,             nullptr},
    {"set_opt",  cmd_set_opt,  nullptr,                     "set"},
    {"#delimit", cmd_delimit,  nullptr,                     nullptr},
};

const size_t command_table_size = sizeof command_table / sizeof command_table[0];

const command_entry *find_command(const char *word)
{
    if (word == nullptr)
        word = "";
    if (*word == '?')
        word = "help"; /* "?", "??", "?copy": the help book */
    for (const command_entry &entry : command_table) {
        if (text_equal_nocase(entry.word, word))
            return &entry;
    }
    qx_message("I'm sorry I don't recognize the command: %s\n", word, QX_MSG_ERROR);
    return nullptr;
}

int run_command(const command_entry *command, char **words, int count)
{
    if (command == nullptr)
        return 0;
    if (words == nullptr)
        count = 0;
    if (options_file_active && command->refusal != nullptr) {
        qx_message(command->refusal, nullptr, QX_MSG_ERROR);
        return 0;
    }
    return command->run(words, count);
}
