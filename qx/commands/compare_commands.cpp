/* compare_commands.cpp - comp, tcompw, tcomp and bcomp: the compare statements, which name the
 * two files as a copy statement does (comp, tcompw) or by plain words (tcomp, bcomp). */
#include <cstdio>

#include "qx/commands/data_compare.h"
#include "qx/commands/text_compare.h"
#include "qx/language/command_handlers.h"
#include "qx/language/messages.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_statement.h"

namespace {

/* A compare of two files named as in a copy statement; its rows must not reach the next
 * statement's parse, whatever the outcome. mode as compare_command's. */
int compare_statement(char **words, int count, int parse_mode, int mode)
{
    if (parse_transfer_command(words, count, parse_mode) == 0)
        compare_command(mode);
    clear_transfer_spec();
    return 0;
}

} // namespace

int cmd_comp(char **words, int count)
{
    return compare_statement(words, count, PARSE_TRANSFER, 0);
}

int cmd_tcompw(char **words, int count)
{
    return compare_statement(words, count, PARSE_ANY_SIDE, 1);
}

/* tcomp FILE1 FILE2: the text compare, its details to the log when one is open. */
int cmd_tcomp(char **words, int count)
{
    if (count < 2) {
        qx_message("Two arguments were not supplied to the text compare function", nullptr, 0);
        return 0;
    }
    compare_text_files(words[0], words[1], log_file != nullptr ? log_file : stdout);
    return 0;
}

int cmd_bcomp(char **words, int count)
{
    binary_compare(words, count);
    return 0;
}
