/* messages.cpp - the message sink, the yes/no question, the engine's callbacks and the
 * interrupt handler of qx.
 */
#include "qx/language/messages.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "qx/transfers/copy_request.h"
#include "qx/language/log_file.h"
#include "qx/language/statement_reader.h"
#include "engine/qxcodes.h"

int quiet_level = 0;
int error_count = 0;
int host_mode = 0;
volatile sig_atomic_t break_flag = 0;
int overwrite_refused = 0;

namespace {

/* Fills the first "%s" of format with argument; "%%" gives '%', any other '%' stays as it is.
 * This is what printf would make of a format with one "%s", without its other directives. */
std::string fill_format(const char *format, const char *argument)
{
    std::string out;
    bool filled = false;
    for (const char *p = format; *p != '\0'; p++) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else if (p[0] == '%' && p[1] == 's' && !filled) {
            out += argument;
            filled = true;
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

/* The text of a message as it is shown. */
std::string message_text(const char *text, const char *argument)
{
    bool has_placeholder = strstr(text, "%s") != NULL;
    if (argument == NULL && !has_placeholder) return text; // shown exactly as written
    std::string format = text;
    if (argument == NULL) argument = "%s"; // the placeholder shows as itself
    else if (!has_placeholder) format += "%s ";
    return fill_format(format.c_str(), argument);
}

void write_text(FILE *stream, const std::string &text)
{
    if (!text.empty()) (void)fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

void qx_message(const char *text, const char *argument, int flags)
{
    if (text == NULL) text = "";
    if (flags & QX_MSG_COUNT) error_count++;

    std::string out = message_text(text, argument);
    if (!(flags & QX_MSG_NO_NEWLINE)) out += '\n';

    if (log_file != NULL) write_text(log_file, out);
    if (quiet_level >= 2) return;
    if (quiet_level == 1 && !(flags & QX_MSG_SHOW)) return;
    write_text(stderr, out);
    if (host_mode) {
        fflush(stderr);
        // Drops input that is buffered and not yet read where the C library can; on a pipe
        // this C library keeps it, so an answer the parent already sent is not lost.
        fflush(stdin);
    }
}

int ask_yes_no(const char *format, const char *argument)
{
    if (format == NULL) return 'n';
    // The question is built whole, whatever its length, so that a long file name in it is
    // never cut.
    std::string question = argument != NULL ? fill_format(format, argument) : std::string(format);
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

void on_break_signal(int signal_number)
{
    int saved_errno = errno;
    break_flag = 1;
    signal(signal_number, on_break_signal);
    static const char text[] = "\n--Break--\n\nQX:";
    ssize_t written = write(STDOUT_FILENO, text, sizeof text - 1);
    (void)written;
    errno = saved_errno;
}

int on_engine_question(int kind, const char *name, int what, void *context)
{
    (void)context;
    if (name == NULL) name = "";
    switch (kind) {
    case QXQ_OUTPUT_EXISTS: {
        if (copy_request.overwrite) return 1;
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

int on_engine_info(int kind, const char *text, int flags, void *context)
{
    (void)flags;
    (void)context;
    if (kind == QXN_USER && text != NULL && text[0] != '\0') qx_message(text, NULL, 0);
    return 0;
}
