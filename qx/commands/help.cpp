/* help.cpp - the help statement. */
#include "qx/commands/help.h"

#include <stdio.h>

#include <cstring>
#include <string>

#include "qx/transfers/format_table.h"
#include "qx/commands/help_texts.h"
#include "qx/language/command_handlers.h"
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

namespace {

/* Topics without an argument ignore it. */
const help_topic help_topics[] = {
    {"help", [](const char *) { help_help(); }},
    {"commands", [](const char *) { help_commands(); }},
    {"options", help_set},
    {"set", help_set},
    {"copy", [](const char *) { help_copy(); }},
    {"cp", [](const char *) { help_copy(); }},
    {"formats", [](const char *) { help_formats(); }},
    {"encodings", help_encodings},
    {"odbc", [](const char *) { help_odbc(); }},
    {"running", [](const char *) { help_running(); }},
};

} // namespace

const help_topic *find_help_topic(const char *word)
{
    for (const help_topic &topic : help_topics) {
        if (text_equal_nocase(topic.word, word))
            return &topic;
    }
    return nullptr;
}

void help_command(const char *topic, const char *argument)
{
    if (topic == nullptr) {
        open_help_book(help_file_path);
        return;
    }
    const help_topic *found = find_help_topic(topic);
    if (found != nullptr)
        found->show(argument);
    else
        qx_message("Sorry, no help for %s - type \"help help\"", topic, 0);
}

bool is_help_argument(const char *word)
{
    return word != nullptr && (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0 || text_equal_nocase(word, "help"));
}

void command_line_help(const char *topic, const char *argument)
{
    if (topic != nullptr) {
        help_command(topic, argument);
        return;
    }
    static const char *const usage_lines[] = {
        "Usage:",
        "  qx                          reads statements at the prompt \"QX: \" until quit",
        "  qx FILE.qxcmd [ARGUMENTS]   runs the statements of a command file (also .qxc)",
        "  qx INPUT OUTPUT [SWITCHES]  transfers one data set, as the copy statement does",
        "  qx help [TOPIC]             shows a help topic (also qx --help, qx -h)",
        "\nThe exit code is 0, or minus the number of errors of a command file or a transfer.",
        nullptr,
    };
    show_lines(usage_lines);
    show_lines(help_help_lines);
    if (help_file_path[0] != '\0' && utf8_access(help_file_path, 0) == 0)
        qx_message("The help book: %s", help_file_path, 0);
}

int cmd_help(char **words, int count)
{
    help_command(word_at(words, count, 0), word_at(words, count, 1));
    return 0;
}
