/* type_changes.cpp - the inline type changes and the types file, applied to the engine's input
 * dictionary with QX_SetOption(QXO_FORCE_TYPE).
 */
#include "qx/transfers/type_changes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/engine_message.h"
#include "qx/program/qx_globals.h"
#include "qx/language/statement_reader.h"
#include "common/text_replace.h"
#include "common/tokenizer.h"
#include "common/utf8_file.h"
#include "common/text_nocase.h"

namespace {

/* The type words in the order of their codes (1 to 9). */
/* The type words and the engine's codes for them. */
struct type_word {
    const char *word;
    int code;
};
const type_word type_words[] = {
    {"string", QXW_STRING}, {"byte", QXW_BYTE},   {"int", QXW_INT},
    {"long", QXW_LONG},     {"float", QXW_FLOAT}, {"double", QXW_DOUBLE},
    {"date", QXW_DATE},     {"time", QXW_TIME},   {"datetime", QXW_DATETIME},
};

/* The class flags of the information line: the information class of the engine's channel. */
const intptr_t info_line_class = QXN_CLASS_INFO;

/* 1 when the tokenizer ran to the end of text (so a NULL token means "no more changes"), 0 when
 * it stopped early: at a byte of 0x80 or above, or when its buffer could not grow. */
bool tokenizer_at_end(const char *text, const tokenizer_state *state)
{
    if (text == nullptr || text[0] == '\0')
        return true;
    return state->position > 0 && text[state->position - 1] == '\0';
}

/* The word of text that begins at index start, up to the next delimiter: what the tokenizer
 * could not read, for the report. */
std::string word_at(const char *text, int32_t start, const char *delimiters)
{
    const char *word = text + start;
    return std::string(word, strcspn(word, delimiters));
}

/* Posts the information line of a pass through the engine's information channel. */
void announce_pass()
{
    char line[128];
    intptr_t pass = QX_EngineControl(engine_env, QXC_TYPES_BEFORE_OPTIMIZE, 0, 0);
    if (pass > 0 && (pass & 1) != 0)
        format_into_buffer(line, "%sChanging var. types before the optimization step", "Info:\t");
    else
        format_into_buffer(line, "%sChecking and changing var. types after the optimization step",
                           "Info:\t");
    QX_EngineControl(engine_env, QXC_POST_INFO, reinterpret_cast<intptr_t>(line), info_line_class);
}

/* One change of text; *exhausted is set when the text holds no further change. */
int type_change_step(const char *text, const char *delimiters, tokenizer_state *state,
                     int *pass_counter, bool *exhausted)
{
    *exhausted = false;
    int32_t name_start = state->position;
    const char *token = token_next_quoted(text, delimiters, state);
    if (token == nullptr) {
        if (tokenizer_at_end(text, state)) {
            *exhausted = true;
            return 0;
        }
        /* A name with bytes the tokenizer does not take can name no change. */
        qx_message("Invalid variable name: %s", word_at(text, name_start, delimiters).c_str(),
                   QX_MSG_ERROR);
        token_next_quoted(nullptr, nullptr, state);
        *exhausted = true;
        return -1;
    }
    const std::string name = token;

    int32_t word_start = state->position;
    token = token_next_quoted(text, delimiters, state);
    if (token == nullptr) {
        if (tokenizer_at_end(text, state)) {
            *exhausted = true;
            return 0;
        }
        /* The tokenizer cannot step over it, so the changes after it would be lost. */
        qx_message("Invalid type code: %s", word_at(text, word_start, delimiters).c_str(),
                   QX_MSG_ERROR);
        token_next_quoted(nullptr, nullptr, state);
        *exhausted = true;
        return -1;
    }
    int code = type_code(token);
    if (code < 0) {
        qx_message("Invalid type code: %s", token, QX_MSG_ERROR);
        *exhausted = tokenizer_at_end(text, state);
        return 0;
    }

    if (*pass_counter == 0)
        announce_pass();
    int r = QX_SetOption(engine_env, QXO_FORCE_TYPE, code, name.c_str());
    if (r == QXR_UNKNOWN_VARIABLE) {
        qx_message("Invalid variable name: %s", name.c_str(), QX_MSG_ERROR);
    } else if (r == QXR_TYPE_REFUSED) {
        qx_message("Invalid type change for variable: %s", name.c_str(), QX_MSG_ERROR);
    } else if (r != 0) {
        /* Any other refusal: the engine's own words, so that no failure goes unreported. */
        const char *why = engine_message(engine_env);
        if (why[0] != '\0')
            qx_message("%s", why, QX_MSG_ERROR);
        else
            qx_message("Invalid type change for variable: %s", name.c_str(), QX_MSG_ERROR);
    }
    *pass_counter += 1;
    *exhausted = tokenizer_at_end(text, state);
    return r;
}

} // namespace

int type_code(const char *word)
{
    if (word == nullptr)
        return -1;
    for (const type_word &entry : type_words) {
        if (text_equal_nocase(word, entry.word))
            return entry.code;
    }
    return -1;
}

int apply_type_change(const char *text, const char *delimiters, tokenizer_state *state,
                      int *pass_counter)
{
    bool exhausted = false;
    return type_change_step(text, delimiters, state, pass_counter, &exhausted);
}

int apply_types_inline(void)
{
    const char *text = types_inline_text;
    if (text == nullptr)
        return 0;
    tokenizer_state state;
    std::memset(&state, 0, sizeof state);
    int counter = 0;
    int result = 0;
    bool exhausted = false;
    while (result == 0 && !exhausted)
        result = type_change_step(text, TYPE_CHANGE_DELIMITERS, &state, &counter, &exhausted);
    token_next_quoted(nullptr, nullptr, &state);
    return result;
}

int apply_types_file(const char *name)
{
    FILE *file = utf8_fopen(name, "r");
    if (file == nullptr) {
        qx_message("Cannot open type file %s", name, QX_MSG_ERROR);
        return -1;
    }
    char statement[TYPES_FILE_STATEMENT_LIMIT + 1];
    int counter = 0;
    int statements = 0;
    int read = 0;
    int result = 0;
    for (;;) {
        int length = 0;
        read = read_statement(statement, file, &length, TYPES_FILE_STATEMENT_LIMIT);
        if (read < 0)
            break;
        ++statements;
        tokenizer_state state;
        std::memset(&state, 0, sizeof state);
        bool exhausted = false;
        result = type_change_step(statement, TYPE_CHANGE_DELIMITERS, &state, &counter, &exhausted);
        token_next_quoted(nullptr, nullptr, &state);
        if (result != 0)
            break;
    }
    fclose(file);
    if (result != 0)
        return result;
    /* A file that cannot be read to its end, or that names no change at all, must not let the
     * transfer run as if its changes had been made. The reader reported a statement that is
     * too long itself. */
    if (read == READ_STATEMENT_ERROR) {
        qx_message("Cannot read type file %s", name, QX_MSG_ERROR);
        return read;
    }
    if (read == READ_STATEMENT_TOO_LONG)
        return read;
    if (statements == 0) {
        qx_message("Type file %s holds no type changes", name, QX_MSG_ERROR);
        return read;
    }
    return 0;
}
