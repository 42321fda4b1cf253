/* messages.cpp - the message sink, the engine's information callback and the interrupt
 * handler of qx.
 */
#include "qx/language/messages.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "engine/qxcodes.h"

int quiet_level = 0;
int error_count = 0;
int warning_count = 0;
int host_mode = 0;
volatile sig_atomic_t break_flag = 0;
FILE *log_file = NULL;

std::string fill_text(const char *format, std::initializer_list<const char *> arguments)
{
    std::string out;
    auto next = arguments.begin();
    for (const char *p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && next != arguments.end()) {
            out += *next != NULL ? *next : "";
            ++next;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {

/* The text of a message as it is shown. */
std::string message_text(const char *text, const char *argument)
{
    bool has_placeholder = strstr(text, "%s") != NULL;
    if (argument == NULL && !has_placeholder) return text; // shown exactly as written
    std::string format = text;
    if (argument == NULL) argument = "%s"; // the placeholder shows as itself
    else if (!has_placeholder) format += "%s ";
    return fill_text(format.c_str(), {argument});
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

int on_engine_info(int kind, const char *text, int flags, void *context)
{
    (void)context;
    if (kind != QXN_USER || text == NULL || text[0] == '\0') return 0;
    if ((static_cast<unsigned>(flags) & QXN_CLASS_WARNING) != 0) warning_count++;
    qx_message(text, NULL, 0);
    return 0;
}
