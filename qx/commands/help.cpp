/* help.cpp - the help statement. */
#include "qx/commands/help.h"

#include <stdio.h>

#include <cstring>
#include <string>

#include "qx/transfers/format_table.h"
#include "qx/commands/help_texts.h"
#include "qx/language/messages.h"
#include "platform/opener.h"
#include "qx/commands/option_commands.h"
#include "qx/program/qx_globals.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "common/utf8_file.h"
#include "common/text_nocase.h"

namespace {

void show_lines(const char *const *lines)
{
    for (; *lines != nullptr; ++lines)
        qx_message(*lines, nullptr, 0);
}

bool is_topic(const char *topic, const char *word) { return text_equal_nocase(topic, word); }

/* One line of the formats table, laid out as "%15s %s %10s   %s". */
std::string format_line(const char *extensions, const char *tag, const char *description,
                        const char *note)
{
    auto right_aligned = [](const char *text, size_t width) {
        size_t n = strlen(text);
        return n >= width ? std::string(text) : std::string(width - n, ' ') + text;
    };
    return right_aligned(extensions, 15) + " " + tag + " " + right_aligned(description, 10) + "   " + note;
}

} // namespace

void help_help(void) { show_lines(help_help_lines); }
void help_commands(void) { show_lines(commands_help_lines); }
void help_copy(void) { show_lines(copy_help_lines); }
void help_odbc(void) { show_lines(odbc_help_lines); }
void help_running(void) { show_lines(running_help_lines); }

void help_formats(void)
{
    qx_message("\n", nullptr, 0);
    qx_message(format_line("Extension(s)", "Tags", "Formats", "Type").c_str(), nullptr, 0);
    qx_message(format_line("============", "====", "=======", "").c_str(), nullptr, 0);
    for (const format_entry &row : format_table) {
        if (row.description == nullptr || row.description[0] == '\0' || (row.flags & FMT_HIDDEN) != 0)
            continue;
        const char *note = (row.flags & FMT_OUTPUT_ONLY) != 0  ? "(output only)"
                           : (row.flags & FMT_INPUT_ONLY) != 0 ? "(input only)"
                                                               : "";
        qx_message(format_line(row.extensions != nullptr ? row.extensions : "",
                               row.tag != nullptr ? row.tag : "", row.description, note)
                       .c_str(),
                   nullptr, 0);
    }
}

void help_encodings(const char *argument)
{
    const char *target = (argument != nullptr && argument[0] != '\0') ? argument : "console";
    QX_SetOption(engine_env, QXO_LIST_ENCODINGS, 0, target);
}

void open_help_book(const char *path)
{
    if (path == nullptr)
        path = "";
    if (path[0] == '\0' || utf8_access(path, 0) != 0 || open_document(path) != 0)
        qx_message("Cannot display the help file: %s", path, 0);
}

void help_command(const char *topic, const char *argument)
{
    if (topic == nullptr)
        open_help_book(help_file_path);
    else if (is_topic(topic, "help"))
        help_help();
    else if (is_topic(topic, "commands"))
        help_commands();
    else if (is_topic(topic, "options") || is_topic(topic, "set"))
        help_set(argument);
    else if (is_topic(topic, "copy") || is_topic(topic, "cp"))
        help_copy();
    else if (is_topic(topic, "formats"))
        help_formats();
    else if (is_topic(topic, "encodings"))
        help_encodings(argument);
    else if (is_topic(topic, "odbc"))
        help_odbc();
    else if (is_topic(topic, "running"))
        help_running();
    else
        qx_message("Sorry, no help for %s - type \"help help\"", topic, 0);
}
