/* command_files.cpp - the input stack, the ex statement and the options file. */
#include "qx/language/command_files.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "qx/language/messages.h"
#include "qx/language/statement_loop.h"
#include "common/utf8_file.h"

FILE *current_input = stdin;
int options_file_active = 0;

/* The console entry is the bottom of the stack for the whole run. */
static command_file_record console_entry = {nullptr, nullptr, nullptr, 0, {}, nullptr};
static command_file_record *stack_top = nullptr;
static int stack_depth = 0;

/* The slots that %1% and its relatives read: none until the first command file is opened. */
static char **argument_table = nullptr;

static void release_arguments(char **slots)
{
    for (int i = 0; i < COMMAND_FILE_ARGUMENTS; i++) {
        free(slots[i]);
        slots[i] = nullptr;
    }
}

/* The stack as it is before start-up has created it: the console entry alone. */
static command_file_record *top_entry(void)
{
    if (!stack_top) {
        console_entry.stream = stdin;
        stack_top = &console_entry;
    }
    return stack_top;
}

FILE *init_input_stack(void)
{
    close_all_command_files();
    console_entry.previous = nullptr;
    console_entry.name = nullptr;
    console_entry.stream = stdin;
    console_entry.is_file = 0;
    release_arguments(console_entry.arguments);
    console_entry.resume_input = nullptr;
    stack_top = &console_entry;
    stack_depth = 0;
    argument_table = nullptr;
    current_input = stdin;
    return stdin;
}

void store_arguments(int count, char **arguments, char **slots)
{
    int used = 0;

    release_arguments(slots);
    for (int i = 1; i < count && arguments && used < COMMAND_FILE_ARGUMENTS; i++) {
        if (!arguments[i] || arguments[i][0] == '-')
            continue;
        slots[used] = strdup(arguments[i]);
        if (!slots[used]) {
            qx_message("Out of memory for the arguments of the command file", NULL, QX_MSG_ERROR);
            break;
        }
        used++;
    }
}

FILE *push_command_file(const char *name, int count, char **arguments, int report)
{
    if (!name) {
        if (report)
            qx_message("Cannot open command file: %s", "", QX_MSG_ERROR);
        return nullptr;
    }
    if (stack_depth >= COMMAND_FILE_MAX_DEPTH) {
        if (report)
            qx_message("Command files nested too deeply: %s", name, QX_MSG_ERROR);
        return nullptr;
    }

    command_file_record *entry = (command_file_record *)calloc(1, sizeof(command_file_record));
    char *name_copy = strdup(name);
    FILE *stream = entry && name_copy ? utf8_fopen(name, "rb") : nullptr;
    struct stat info;
    if (stream && fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        /* A folder opens like a file here but has no statements to give. */
        fclose(stream);
        stream = nullptr;
    }
    if (!stream) {
        free(entry);
        free(name_copy);
        if (report)
            qx_message("Cannot open command file: %s", name, QX_MSG_ERROR);
        return nullptr;
    }

    entry->previous = top_entry();
    entry->name = name_copy;
    entry->stream = stream;
    entry->is_file = 1;
    entry->resume_input = current_input ? current_input : stdin;
    store_arguments(count, arguments, entry->arguments);

    stack_top = entry;
    stack_depth++;
    argument_table = entry->arguments;
    current_input = stream;
    return stream;
}

FILE *pop_command_file(void)
{
    command_file_record *entry = top_entry();

    if (!entry->is_file)
        return stdin;

    FILE *resume = entry->resume_input;
    stack_top = entry->previous;
    stack_depth--;
    argument_table = stack_top->arguments;

    fclose(entry->stream);
    free(entry->name);
    release_arguments(entry->arguments);
    free(entry);

    current_input = resume ? resume : stdin;
    return current_input;
}

void close_all_command_files(void)
{
    while (top_entry()->is_file)
        pop_command_file();
    release_arguments(console_entry.arguments);
    stack_top = nullptr;
    stack_depth = 0;
    argument_table = nullptr;
    current_input = stdin;
}

int input_is_console(void)
{
    return top_entry()->stream == stdin;
}

int command_file_depth(void)
{
    return stack_depth;
}

const char *current_command_file_name(void)
{
    return top_entry()->name;
}

char *const *current_arguments(void)
{
    return argument_table;
}

int command_file_name(const char *name, char *result, size_t size)
{
    static const char first_extension[] = ".qxc";
    static const char second_extension[] = ".qxcmd";
    size_t length = name ? strlen(name) : 0;

    if (!name || !result || size == 0)
        return -1;
    if (strchr(name, '.')) {
        if (length >= size)
            return -1;
        memcpy(result, name, length + 1);
        return 0;
    }
    if (length + sizeof(second_extension) > size)
        return -1;
    memcpy(result, name, length);
    memcpy(result + length, first_extension, sizeof(first_extension));
    if (utf8_access(result, 0) != 0)
        memcpy(result + length, second_extension, sizeof(second_extension));
    return 0;
}

void ex_command(char **words, int count)
{
    char name[COMMAND_FILE_NAME_SIZE];

    if (count < 1 || !words || !words[0] || !words[0][0])
        return;
    if (command_file_name(words[0], name, sizeof(name)) != 0) {
        qx_message("Cannot open command file: %s", words[0], QX_MSG_ERROR);
        return;
    }
    push_command_file(name, count, words, 1);
}

int run_options_file(const char *name)
{
    char file_name[COMMAND_FILE_NAME_SIZE];
    const int was_active = options_file_active;
    FILE *const resume = current_input;

    if (!name || command_file_name(name, file_name, sizeof(file_name)) != 0) {
        qx_message("Cannot open command file: %s", name ? name : "", QX_MSG_ERROR);
        return -1;
    }
    if (!push_command_file(file_name, 1, nullptr, 1))
        return -1;

    options_file_active = 1;
    command_loop(1);
    pop_command_file();
    options_file_active = was_active;
    current_input = resume;
    return 0;
}
