/* log_file.cpp - the log statement: a text file that records a run between a header and a
 * trailer.
 */
#include "qx/language/log_file.h"
#include "qx/program/program_version.h"

#include <stdint.h>
#include <string.h>

#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"
#include "platform/user_name.h"
#include "common/utf8_file.h"
#include "common/text_nocase.h"

int no_timing = 0;

namespace {

const char star_line[] =
    "**********************************************************************************\n";
static_assert(sizeof star_line == 82 + 2, "82 stars and a line end");

/* The engine's rendering of now with pattern; "" when it cannot give one. */
void format_now(const char *pattern, char *buffer, size_t size)
{
    buffer[0] = '\0';
    if (QX_FormatIDate(engine_env, -1000000.0, pattern, buffer, size) < 0) buffer[0] = '\0';
}

void write_header(FILE *file)
{
    char when[256];
    format_now("%B %d, %Y at %h:%0M %p", when, sizeof when - 1);

    char user[255], domain[255];
    memset(user, 0, sizeof user);
    memset(domain, 0, sizeof domain);
    uint32_t user_size = sizeof user, domain_size = sizeof domain;
    get_windows_user(user, &user_size, domain, &domain_size);
    user[sizeof user - 1] = '\0';
    domain[sizeof domain - 1] = '\0';

    fputs(star_line, file);
    fprintf(file, "Transfer started at %s\n", when);
    fprintf(file, "Dravonel Version: %s\n", QX_PROGRAM_VERSION);
    fprintf(file, "Windows User is %s//%s\n\n", domain, user);
}

} // namespace

int get_windows_user(char *user, uint32_t *user_size, char *domain, uint32_t *domain_size)
{
    if (user == NULL || user_size == NULL || domain == NULL || domain_size == NULL)
        return -1;
    char user_name[256] = "";
    char host_name[256] = "";
    if (get_user_name(user_name, sizeof user_name) != 0 ||
        get_host_name(host_name, sizeof host_name) != 0)
        return -1;
    size_t user_length = strlen(user_name);
    size_t host_length = strlen(host_name);
    if (user_length >= *user_size || host_length >= *domain_size)
        return -1;
    memcpy(user, user_name, user_length + 1);
    memcpy(domain, host_name, host_length + 1);
    *user_size = static_cast<uint32_t>(user_length);
    *domain_size = static_cast<uint32_t>(host_length);
    return 0;
}

void close_log(void)
{
    if (log_file == NULL) return;
    char when[256];
    format_now("%h:%0M %p", when, sizeof when - 1);
    fprintf(log_file, "Transfer ended at %s\n", when);
    fputs(star_line, log_file);
    fclose(log_file);
    log_file = NULL;
}

int log_command(char **words, int count)
{
    if (count >= 1 && text_equal_nocase(words[0], "close")) {
        close_log();
        qx_message("Logfile closed", NULL, 0);
        return 0;
    }

    const char *file_name = count >= 2 ? words[1] : NULL;
    const char *mode = "w";
    if (count >= 3) {
        const char *mode_word = words[2];
        if (text_equal_nocase(mode_word, "append")) {
            mode = "a+";
        } else if (text_equal_nocase(mode_word, "overwrite")) {
            mode = "w";
        } else if (text_equal_nocase(mode_word, "prompt")) {
            if (utf8_access(file_name, 0) == 0) {
                int answer = ask_yes_no("The logfile: %s exists. Is it ok to overwrite it? ", file_name);
                if (answer != 'y' && answer != 'Y') return -1; // the open log stays open
            }
        } else {
            qx_message("invalid parameter in log command: %s", mode_word, QX_MSG_ERROR);
        }
    }

    close_log();
    if (file_name == NULL) return 0;

    log_file = utf8_fopen(file_name, mode);
    if (log_file == NULL) {
        qx_message("Cannot open logfile: %s", file_name, QX_MSG_ERROR);
        return -1;
    }
    if (!no_timing) write_header(log_file);
    return 0;
}
