/* transfer_commands.cpp - copy, combine, range and types; where, drop, keep and types inline. */
#include "qx/transfers/transfer_commands.h"

#include <cstring>

#include "qx/language/command_handlers.h"
#include "qx/language/messages.h"
#include "qx/transfers/batch_transfer.h"
#include "qx/transfers/combine.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_statement.h"
#include "qx/transfers/pending_settings.h"
#include "qx/transfers/transfer.h"
#include "common/text_nocase.h"
#include "common/utf8_file.h"

// Turns transfer statements into settings and, for copy and combine, into a run. The range, types,
// where, drop and keep statements only store or clear text, in copy_request or in the pending
// settings, so they have to come before the statement that uses them. cmd_copy and cmd_combine
// parse into the shared copy_request, act on it only when the parser returns 0, and clear the
// specification afterwards. The cmd_ handlers return 0 even after a failure; the immediate_
// handlers return 1 when they took the statement.
int run_transfer_command(void)
{
    const char *file = copy_request.input_file;
    const char *table = copy_request.input_table;
    // Both flags are rewritten on each call, so none survives from an earlier statement. A '['
    // counts in the file name only: table "a[1]" leaves member_wildcard at 0.
    file_wildcard = strpbrk(file, "*?[") != nullptr ? 1 : 0;
    member_wildcard = (table[0] != '\0' && strpbrk(table, "*?") != nullptr) ? 1 : 0;
    if (file_wildcard || member_wildcard)
        return run_batch_transfer();
    return run_transfer();
}

void types_file_command(char **words, int count)
{
    if (count < 1)
        return;
    const char *name = words[0];
    if (text_equal_nocase(name, "clear")) {
        types_file_name[0] = '\0';
        types_file_keep = 0;
        return;
    }
    // The >= keeps a byte for the terminator that strcpy writes below. After this or the next
    // error the name stored earlier stays in force.
    if (strlen(name) >= sizeof types_file_name) {
        qx_message("Type file name too long: %s", name, QX_MSG_ERROR);
        return;
    }
    if (utf8_access(name, 0) != 0) {
        qx_message("Cannot Find Type File: %s", name, QX_MSG_ERROR);
        return;
    }
    strcpy(types_file_name, name);
    if (count >= 2) {
        if (text_equal_nocase(words[1], "keep"))
            types_file_keep = 1;
        else
            qx_message("Expecting 'keep' found: %s", words[1], QX_MSG_ERROR);
    }
}

int cmd_copy(char **words, int count)
{
    if (parse_transfer_command(words, count, PARSE_TRANSFER) == 0)
        run_transfer_command();
    // Reached after a failed parse too, so a rejected statement is cleared like a finished one.
    clear_transfer_spec();
    return 0;
}

int cmd_combine(char **words, int count)
{
    // Both rows are dereferenced for their format codes, so a parse result of 0 alone is not
    // enough.
    if (parse_transfer_command(words, count, PARSE_TRANSFER) == 0 && copy_request.input_row != nullptr &&
        copy_request.output_row != nullptr) {
        combine_command(copy_request.input_file, copy_request.output_file, copy_request.reference_file,
                        copy_request.input_row->format_code, copy_request.output_row->format_code,
                        copy_request.add_filename_column, drop_keep_text);
    }
    clear_transfer_spec();
    return 0;
}

int cmd_range(char **words, int count)
{
    const char *range = word_at(words, count, 0);
    if (range == nullptr)
        return 0;
    if (strlen(range) >= sizeof copy_request.cell_range) {
        qx_message("Range too long: %s", range, QX_MSG_ERROR);
        return 0;
    }
    strcpy(copy_request.cell_range, range);
    return 0;
}

int cmd_types(char **words, int count)
{
    types_file_command(words, count);
    return 0;
}

/* types inline TEXT; any other types statement is the types file statement of the table. */
int immediate_types_inline(const char *statement, const char *rest)
{
    (void)statement;
    const char *after = skip_blanks(rest);
    if (!text_starts_nocase(after, "inline "))
        return 0;
    // The 7 skips "inline " with its blank: "inline age int" stores "age int". A bare "inline"
    // fails the test above and returns 0.
    store_pending_text(&types_inline_text, after + 7);
    return 1;
}

/* where CONDITION; a where with nothing after it leaves no condition at all. */
int immediate_where(const char *statement, const char *rest)
{
    (void)statement;
    // Blanks alone count as no condition; otherwise rest is stored with its leading blanks.
    if (*skip_blanks(rest) == '\0')
        release_pending_text(&where_text);
    else
        store_pending_text(&where_text, rest);
    return 1;
}

/* drop VARIABLES, keep VARIABLES: the whole statement, its word included, for the engine. */
int immediate_drop_keep(const char *statement, const char *rest)
{
    (void)rest;
    store_pending_text(&drop_keep_text, statement);
    return 1;
}
