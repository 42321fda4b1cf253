/* immediate_commands.cpp - the table of immediate commands and its lookup. */
#include "qx/language/immediate_commands.h"

#include <string.h>

#include "common/text_nocase.h"

namespace {

const immediate_entry immediate_table[] = {
    {"-", immediate_echo},        {"type", immediate_echo},   {"echo", immediate_echo},
    {"let", immediate_let},       {"types", immediate_types_inline},
    {"where", immediate_where},   {"drop", immediate_drop_keep}, {"keep", immediate_drop_keep},
    {"del", immediate_delete},    {"rm", immediate_delete},
    {"cd", immediate_cd},         {"cds", immediate_cds},     {"pwd", immediate_pwd},
    {"dos", immediate_shell},     {"shell", immediate_shell},
};

/* Longest command word of an immediate command. */
constexpr size_t IMMEDIATE_WORD_MAX = 32;

/* "X:" for a letter X: a drive change. */
bool is_drive_word(const char *word, size_t length)
{
    int letter = ascii_lower(static_cast<unsigned char>(word[0]));
    return length == 2 && word[1] == ':' && letter >= 'a' && letter <= 'z';
}

} // namespace

int immediate_command(const char *statement)
{
    if (statement == nullptr)
        return 0;
    const char *start = statement;
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '!')
        return immediate_shell_escape(start, start + 1);

    size_t word_length = strcspn(start, " ");
    if (word_length == 0 || word_length > IMMEDIATE_WORD_MAX)
        return 0;
    const char *rest = start + word_length;
    for (const immediate_entry &entry : immediate_table) {
        if (text_equal_nocase_n(entry.word, strlen(entry.word), start, word_length))
            return entry.run(start, rest);
    }
    if (is_drive_word(start, word_length))
        return immediate_drive(start, rest);
    return 0;
}
