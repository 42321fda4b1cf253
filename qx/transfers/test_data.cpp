/* test_data.cpp - the gen statement and its test-data generator. */
#include "qx/transfers/test_data.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qx/language/command_handlers.h"
#include "qx/language/messages.h"
#include "qx/program/engine_message.h"
#include "qx/program/qx_globals.h"
#include "qx/transfers/format_table.h"
#include "qx/transfers/transfer.h"

namespace {

/* Width of the CASE variable: 8, or more when the text of the last case number ("C" and its
 * digits) would not fit, so that no case is written with a refused value. */
int case_width(uint32_t cases)
{
    char text[16];
    int n = snprintf(text, sizeof text, "C%u", cases);
    return n > 8 ? n : 8;
}

/* A failed generation counts as an error of the run, so that a command file that could not
 * make its data does not end as a success; the text itself is already on standard output. */
void count_failure()
{
    ++error_count;
}

/* A decimal count of the gen statement: blanks, then digits only. -1 for anything else. */
int read_count(const char *word, uint64_t *value)
{
    const char *p = word;
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9')
        return -1;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return -1;
        v = v * 10 + digit;
    }
    if (*p != '\0')
        return -1;
    *value = v;
    return 0;
}

} // namespace

int generate_test_data(int format_code, const char *file, uint32_t variables, uint32_t cases)
{
    /* The engine counts variables in an int; a count above its range is refused there too. */
    const int nvars = variables > INT_MAX ? INT_MAX : static_cast<int>(variables);
    int r = QX_InitUserDict(engine_env, nvars);
    if (r != 0) {
        printf("User Dictionary was not initilized. %s", engine_message(engine_env));
        fflush(stdout);
        count_failure();
        return r;
    }

    QX_AddUserVar(engine_env, 0, "CASE", QXV_STRING, case_width(cases), 0);
    for (int i = 1; i < nvars; ++i) {
        char name[24];
        snprintf(name, sizeof name, "VAR%d", i);
        QX_AddUserVar(engine_env, i, name, QXV_NUMBER, 8, 0);
    }

    r = QX_OpenOutFile(engine_env, format_code, file);
    if (r != 0) {
        printf("Error %s", engine_message(engine_env));
        count_failure();
    } else {
        for (uint32_t j = 0; j < cases; ++j) {
            char case_text[16];
            snprintf(case_text, sizeof case_text, "C%u", j + 1);
            QX_SetVarData(engine_env, 0, case_text);
            for (int i = 1; i < nvars; ++i) {
                double value = static_cast<double>(i) + static_cast<double>(j);
                QX_SetVarData(engine_env, i, &value);
            }
            QX_WriteRecord(engine_env);
            if ((j + 1) % 32 == 0)
                show_spinner(1);
        }
    }

    int closed = QX_CloseFiles(engine_env);
    if (closed != 0) {
        /* Nothing was committed: a write error or a failure to finish the output. */
        printf("%s\n", engine_message(engine_env));
        if (r == 0) {
            count_failure();
            r = closed;
        }
    } else if (r != 0) {
        /* The open failed: nothing was written, so no count of cases follows. */
        printf("\n");
    } else {
        printf("%u cases and %u variables to %s\n", cases, variables, file);
    }
    fflush(stdout);
    return r;
}

void gen_command(char **words, int count)
{
    if (count < 1 || words[0][0] == '\0') {
        qx_message("Syntax: gen FILE [VARIABLES [CASES]]", nullptr, QX_MSG_ERROR);
        return;
    }
    const char *file = words[0];
    uint64_t variables = 1;
    uint64_t cases = 10;
    if (count >= 2 && (read_count(words[1], &variables) != 0 || variables > UINT32_MAX)) {
        qx_message("Invalid number of variables: %s", words[1], QX_MSG_ERROR);
        return;
    }
    if (count >= 3) {
        if (read_count(words[2], &cases) != 0) {
            qx_message("Invalid number of cases: %s", words[2], QX_MSG_ERROR);
            return;
        }
        cases &= UINT32_MAX; /* taken as a 32-bit count */
        if (cases == 0)
            cases = 10;
    }
    int row = find_format(file, FIND_BY_EXTENSION, 0);
    if (row < 0) {
        qx_message("Invalid extension: %s", file, QX_MSG_ERROR);
        return;
    }
    /* The format code is of no account: only the address of the settings is handed over. */
    QX_SetTransferSettings(engine_env, QXF_123, &program_transfer_settings, QXPH_NONE);
    generate_test_data(format_table[row].format_code, file, static_cast<uint32_t>(variables),
                       static_cast<uint32_t>(cases));
}

int cmd_gen(char **words, int count)
{
    gen_command(words, count);
    return 0;
}
