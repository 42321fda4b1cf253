/* db_commands.cpp - dbr, dbw and sources. */
#include "qx/commands/db_commands.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine_settings.h"
#include "qx/language/messages.h"
#include "qx/program/qx_globals.h"
#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "qx/program/startup.h"
#include "common/utf8_file.h"
#include "common/text_nocase.h"
#include "qx/language/command_handlers.h"
#include "qx/language/password_mask.h"

int encrypted_read = 0;

namespace {

struct parameter_word {
    const char *word;
    int code;
};

const parameter_word parameter_words[] = {
    {"server", QXP_SERVER},         {"user", QXP_USER},
    {"password", QXP_PASSWORD},     {"datasource", QXP_DATASOURCE},
    {"database", QXP_DATASOURCE},   {"connstr", QXP_CONNSTR},
    {"table", QXP_TABLE},           {"sql", QXP_SQL},
    {"access-ds", QXP_ACCESS_DS},   {"encoding", QXP_ENCODING},
    {"char-mode", QXP_CHAR_MODE},   {"exec-sql", QXP_EXEC_SQL},
};

uint32_t scramble_key[8];
int scramble_position = 0;

/* The engine never hands the password out again, so qx keeps the one it set per side, to
 * write it to a scrambled file and to know whether the show form has anything to mask. */
std::string password_value[2];
bool password_set[2] = {false, false};

void wipe(std::string &text)
{
    volatile char *p = text.data();
    for (size_t i = 0; i < text.size(); i++)
        p[i] = '\0';
    text.clear();
}

void remember_password(int side, const char *value)
{
    wipe(password_value[side - 1]);
    password_set[side - 1] = value != nullptr;
    if (value != nullptr)
        password_value[side - 1] = value;
}

/* A letter, a digit, a punctuation character or a blank, in the C locale's sense. */
bool is_kept_byte(unsigned char c)
{
    return (c >= 0x21 && c <= 0x7E) || c == ' ' || c == '\t';
}

/* Reads eight 32-bit numbers from text into key. 0, or -1 when text is not exactly that. */
int parse_key(const char *text, uint32_t key[8])
{
    int count = 0;
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            p++;
        if (*p == '\0')
            break;
        if (count == 8 || *p == '-' || *p == '+')
            return -1;
        char *end = nullptr;
        errno = 0;
        unsigned long long value = strtoull(p, &end, 0);
        if (end == p || errno != 0 || value > 0xFFFFFFFFull)
            return -1;
        if (*end != '\0' && *end != ' ' && *end != '\t' && *end != ',')
            return -1;
        key[count++] = (uint32_t)value;
        p = end;
    }
    return count == 8 ? 0 : -1;
}

void show_value(const char *name, int side, int code)
{
    if (encrypted_read) {
        qx_message("An encrypted parameter has been read from disk -- values may not be displayed",
                   nullptr, QX_MSG_ERROR);
        return;
    }
    const char *value;
    if (code == QXP_PASSWORD)
        value = password_set[side - 1] ? QX_DB_PASSWORD_MASK : nullptr;
    else
        value = QX_DBGetParm(engine_env, side, code);
    /* Any parameter may hold a whole connection string, and with it a password. */
    std::string shown = value != nullptr ? mask_passwords(value) : std::string("blank");
    fprintf(stderr, "Value of %s is %s\n", name, shown.c_str());
    fflush(stderr);
}

int read_parameter_file(int environment, int side, int code, const char *file, int scrambled)
{
    if (scrambled && reset_scrambler() != 0)
        return -1;
    FILE *in = utf8_fopen(file, "rb");
    if (in == nullptr) {
        qx_message("Error in DB command - cannot open %s for reading\n", file, 0);
        return -1;
    }
    std::string text;
    bool too_long = false;
    int c;
    while ((c = fgetc(in)) != EOF) {
        unsigned char byte = (unsigned char)c;
        if (scrambled)
            byte = scramble_byte(byte);
        if (!is_kept_byte(byte))
            continue;
        if (text.size() >= QX_DB_FILE_VALUE_MAX) {
            too_long = true;
            break;
        }
        text += (char)byte;
    }
    fclose(in);
    if (too_long) {
        /* A value cut short (a password above all) would only fail later, and obscurely. */
        wipe(text);
        qx_message("Error in DB command - %s holds more than 1023 characters", file, 0);
        return -1;
    }
    encrypted_read = scrambled ? 1 : 0;
    QX_DBSetParm(environment, side, code, text.c_str());
    if (code == QXP_PASSWORD)
        remember_password(side, text.c_str());
    wipe(text);
    return 0;
}

int write_parameter_file(int environment, int side, int code, const char *file, int scrambled)
{
    const char *value;
    if (code == QXP_PASSWORD)
        value = password_set[side - 1] ? password_value[side - 1].c_str() : nullptr;
    else
        value = QX_DBGetParm(environment, side, code);
    if (value == nullptr) {
        qx_message("No value to write\n", nullptr, 0);
        return -1;
    }
    if (code == QXP_PASSWORD && !scrambled) {
        qx_message("Error in DB command - the password is written to a file only scrambled (>#)",
                   nullptr, 0);
        return -1;
    }
    if (scrambled && reset_scrambler() != 0)
        return -1;
    /* A scrambled file only hides its value from a glance: it is readable by its owner alone. */
    FILE *out = nullptr;
    if (scrambled) {
        int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0 && (fchmod(fd, 0600) != 0 || (out = fdopen(fd, "wb")) == nullptr))
            close(fd);
    } else {
        out = utf8_fopen(file, "wb");
    }
    if (out == nullptr) {
        qx_message("Error in DB command - cannot open %s for writing\n", file, 0);
        return -1;
    }
    bool failed = false;
    for (const char *p = value; *p != '\0'; p++) {
        unsigned char byte = (unsigned char)*p;
        if (scrambled)
            byte = scramble_byte(byte);
        if (fputc(byte, out) == EOF)
            failed = true;
    }
    if (fclose(out) != 0)
        failed = true;
    if (failed) {
        qx_message("Error in DB command - cannot write %s", file, QX_MSG_ERROR);
        return -1;
    }
    return 0;
}

} // namespace

unsigned char scramble_byte(unsigned char byte)
{
    unsigned char result = byte ^ (unsigned char)(scramble_key[scramble_position] & 0xFFu);
    scramble_position = (scramble_position + 1) % 8;
    return result;
}

int reset_scrambler(void)
{
    scramble_position = 0;
    char setting[512];
    size_t size = sizeof setting;
    if (read_hklm_value(QX_SETTINGS_KEY, QX_DB_KEY_VALUE, setting, &size) != 0) {
        if (size > sizeof setting) {
            qx_message("Error in DB command - the setting %s must hold eight numbers", QX_DB_KEY_VALUE,
                       QX_MSG_ERROR);
            return -1;
        }
        /* No key is built in: scrambled files need the machine setting. */
        qx_message("Error in DB command - no key for scrambled files is set (machine setting %s)",
                   QX_DB_KEY_VALUE, QX_MSG_ERROR);
        return -1;
    }
    uint32_t key[8];
    if (parse_key(setting, key) != 0) {
        qx_message("Error in DB command - the setting %s must hold eight numbers", QX_DB_KEY_VALUE, QX_MSG_ERROR);
        return -1;
    }
    memcpy(scramble_key, key, sizeof scramble_key);
    return 0;
}

int db_parameter_code(const char *word)
{
    for (const parameter_word &entry : parameter_words)
        if (text_equal_nocase(word, entry.word))
            return entry.code;
    qx_message("Invalid database parameter %s", word, QX_MSG_ERROR);
    return -1;
}

int db_parameter_file(int environment, int side, int code, char **words, int count)
{
    const char *value = words[2];
    if (count < 4 || words[3] == nullptr || words[3][0] == '\0') {
        qx_message("Error in DB command - no file name follows %s", value, QX_MSG_ERROR);
        return -1;
    }
    int scrambled = value[1] == '#';
    if (value[0] == '<')
        return read_parameter_file(environment, side, code, words[3], scrambled);
    return write_parameter_file(environment, side, code, words[3], scrambled);
}

int db_command(int side, char **words, int count)
{
    if (words == nullptr || count < 1) {
        qx_message("invalid parameter: %s", "", QX_MSG_ERROR);
        return -1;
    }
    const char *name = words[0];
    int code = db_parameter_code(name);
    if (code < 0)
        return -1;
    const char *value = count >= 2 ? words[1] : nullptr;
    if (value == nullptr || value[0] == '\0' || value[0] == '!') {
        show_value(name, side, code);
        return 0;
    }
    if (value[0] == '<' || value[0] == '>') {
        /* The file forms take the statement's words from the command word on. */
        char *all[4] = {nullptr, words[0], words[1], count >= 3 ? words[2] : nullptr};
        all[0] = (char *)(side == QXS_OUTPUT ? "dbw" : "dbr");
        return db_parameter_file(engine_env, side, code, all, count >= 3 ? 4 : 3);
    }
    const char *setting = text_equal_nocase(value, "clear") ? nullptr : value;
    if (QX_DBSetParm(engine_env, side, code, setting) != 0) {
        qx_message("Cannot set %s", name, QX_MSG_ERROR);
        return -1;
    }
    if (code == QXP_PASSWORD)
        remember_password(side, setting);
    return 0;
}

void sources_command(void)
{
    int count = QX_DBReadSourcesEx(engine_env, QXF_ODBC, QXS_INPUT);
    for (int index = 0; index < count; index++) {
        /* Room for the longest name and description the engine keeps, so none is cut. */
        char name[1024];
        char description[1024];
        name[0] = description[0] = '\0';
        if (QX_DBGetSourceEx(engine_env, index, name, sizeof name, description, sizeof description,
                             QXS_INPUT) < 0 && name[0] == '\0')
            break;
        fprintf(stderr, "%35s - %s\n", name, description);
    }
    fflush(stderr);
}

int cmd_dbr(char **words, int count)
{
    db_command(QXS_INPUT, words, count);
    return 0;
}

int cmd_dbw(char **words, int count)
{
    db_command(QXS_OUTPUT, words, count);
    return 0;
}

int cmd_sources(char **words, int count)
{
    (void)words;
    (void)count;
    sources_command();
    return 0;
}
