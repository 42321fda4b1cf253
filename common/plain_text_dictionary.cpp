// The variable list of a dictionary, its cursor and its checksum (see plain_text_utils.h).
#include "common/plain_text_utils.h"

#include "common/crc16.h"

namespace {

// Letters of the type codes 0 to 9 as they enter the checksum.
constexpr char kTypeLetters[] = "xsBiLfD/:-";
// Stops the build when a type is added without a letter, which keeps the index in
// variable_checksum inside the table.
static_assert(sizeof kTypeLetters - 1 == VARIABLE_TYPE_COUNT);

}  // namespace

// Walks the links rather than the records, so removing the first record needs no special case. The
// record is only taken out of the list: it is not freed, and its own next pointer stays as it was.
extern "C" int unlink_variable(dictionary_context *ctx, variable_record *var) {
    if (ctx == nullptr || var == nullptr) return -1;
    for (variable_record **link = &ctx->first; *link != nullptr; link = &(*link)->next) {
        if (*link == var) {
            *link = var->next;
            --ctx->count;
            // The cursor's index (or its record) no longer holds after the removal.
            ctx->cursor_record = nullptr;
            ctx->cursor_index = 0;
            return 0;
        }
    }
    return -1;
}

// The cursor remembers the last record delivered, so a loop over 0, 1, 2 and so on takes one step
// per call. Code that changes the list must reset the cursor, as unlink_variable does.
extern "C" int get_variable_at(dictionary_context *ctx, int index, variable_record **out) {
    if (out != nullptr) *out = nullptr;
    if (ctx == nullptr || out == nullptr || index < 0) return -1;

    if (ctx->cursor_record != nullptr) {
        if (index == ctx->cursor_index) {
            *out = ctx->cursor_record;
            return 0;
        }
        if (index == ctx->cursor_index + 1) {
            variable_record *next = ctx->cursor_record->next;
            // The cursor stays on the last record, so asking past the end again fails without a
            // walk.
            if (next == nullptr) return -1;
            ctx->cursor_record = next;
            ctx->cursor_index = index;
            *out = next;
            return 0;
        }
    }

    // Other indexes, including those before the cursor, are counted from the first record.
    variable_record *rec = ctx->first;
    for (int i = 0; i < index && rec != nullptr; ++i) rec = rec->next;
    if (rec == nullptr) return -1;
    ctx->cursor_record = rec;
    ctx->cursor_index = index;
    *out = rec;
    return 0;
}

// Also changes the record: negative decimals become 0. Any decimals give 5 whatever the digits;
// without them, 2 digits give 2, 4 give 3, 9 give 4 and 10 give 6. Digits of 0 or below also end
// up at 4.
extern "C" int numeric_type_for_width(variable_record *var) {
    if (var == nullptr) return -1;
    if (var->decimals < 0) var->decimals = 0;
    if (var->decimals != 0) return 5;
    const int digits = var->digits;
    if (digits == 1 || digits == 2) return 2;
    if (digits == 3 || digits == 4) return 3;
    if (digits < 10) return 4;
    return 6;
}

// Continues from the low 16 bits of *crc, so calls can be chained; a refused call leaves *crc
// unchanged.
extern "C" int variable_checksum(variable_record *var, unsigned *crc) {
    if (var == nullptr || crc == nullptr || var->type >= VARIABLE_TYPE_COUNT) return -1;
    auto reg = static_cast<unsigned short>(*crc & 0xFFFFu);
    // The name is held in the record: stop at its end even when it lacks a terminator.
    for (int i = 0; i < VARIABLE_NAME_SIZE && var->name[i] != '\0'; ++i) {
        crc16_update_printable(static_cast<unsigned char>(var->name[i]), &reg);
    }
    crc16_update_printable(kTypeLetters[var->type], &reg);
    if (var->pairs != nullptr) {
        // Only the second byte of a pair is fed in, and a first byte of 0 ends the list: 5, 'a',
        // 7, 'b', 0 feeds 'a' and 'b'.
        for (const unsigned char *p = var->pairs; p[0] != 0; p += 2) {
            crc16_update_printable(p[1], &reg);
        }
    }
    *crc = reg;
    return 0;
}

// One register runs through the whole list, so the order of the variables affects the result. A
// variable that variable_checksum refuses adds nothing, and a NULL ctx gives 0.
extern "C" unsigned *dictionary_checksum(dictionary_context *ctx, unsigned *out) {
    if (out == nullptr) return out;
    unsigned crc = 0;
    if (ctx != nullptr) {
        for (variable_record *var = ctx->first; var != nullptr; var = var->next) {
            variable_checksum(var, &crc);
        }
    }
    *out = crc;
    return out;
}
