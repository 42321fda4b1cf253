/* questions.cpp - yes/no questions on the console: qx's own and the engine's. */
#include "qx/language/questions.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "qx/language/messages.h"
#include "qx/language/statement_reader.h"
#include "engine/qxcodes.h"

int overwrite_without_asking = 0;
int overwrite_refused = 0;

int ask_yes_no(const char *format, const char *argument)
{
    if (format == NULL) return 'n';
    // The question is built whole, whatever its length, so that a long file name in it is
    // never cut.
    std::string question = argument != NULL ? fill_text(format, {argument}) : std::string(format);
    if (host_mode) question = "#*" + question + "*#";

    for (;;) {
        qx_message(question.c_str(), NULL, QX_MSG_SHOW | QX_MSG_NO_NEWLINE);

        char answer[16];
        memset(answer, 0, sizeof answer);
        fflush(stderr);
        fflush(stdout);
        fflush(stdin);
        int length = 0;
        int result = read_statement(answer, stdin, &length, 9);
        // At the end of standard input (or when it cannot be read) no answer will ever come:
        // that is a no, rather than the same question without end.
        if (result == READ_STATEMENT_END || result == READ_STATEMENT_ERROR) return 'n';

        const char *first = answer;
        while (*first == ' ' || *first == '\t') first++;
        int c = *first != '\0' ? (unsigned char)*first : ' ';

        if (log_file != NULL) fprintf(log_file, "%s\n", answer);
        if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') return c;
    }
}

int on_engine_question(int kind, const char *name, int what, void *context)
{
    (void)context;
    if (name == NULL) name = "";
    switch (kind) {
    case QXQ_OUTPUT_EXISTS: {
        if (overwrite_without_asking) return 1;
        fputc(7, stdout);
        int answer = ask_yes_no(what == QXQ_WHAT_TABLE ? "The table: %s exists.  Ok to overwrite(y/n)? "
                                          : "The file: %s exists.  Ok to overwrite(y/n)? ",
                                name);
        if (answer == 'y' || answer == 'Y') return 1;
        overwrite_refused = 1;
        return 0;
    }
    case QXQ_FORMATS_MISSING: {
        int answer = ask_yes_no(
            "Format catalog (%s) was not found. Would you like to continue without it (y/n)?", name);
        return (answer == 'y' || answer == 'Y') ? 1 : 0;
    }
    default:
        return 0;
    }
}
