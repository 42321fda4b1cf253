/* text_compare.cpp - line-by-line and byte-by-byte file compares. */
#include "qx/commands/text_compare.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/language/messages.h"
#include "common/utf8_file.h"

namespace {

/* "prefix[first][second]" as one message text, names never cut. */
std::string both_names(const char *prefix, const char *first, const char *second, const char *suffix)
{
    return std::string(prefix) + "[" + first + "][" + second + "]" + suffix;
}

/* Reads SKIP: a decimal integer (leading blanks and a sign allowed, other text after the digits
 * ignored); 0 for no number or a value of 0 or less; values too large are taken as the
 * largest. */
uint64_t read_skip_count(const char *word)
{
    if (word == nullptr)
        return 0;
    errno = 0;
    char *end = nullptr;
    long long value = strtoll(word, &end, 10);
    if (end == word || value <= 0)
        return 0;
    return static_cast<uint64_t>(value);
}

} // namespace

int read_text_line(FILE *stream, char *buffer, int maximum, int *length)
{
    int stored = 0;
    buffer[0] = '\0';
    for (;;) {
        int c = getc(stream);
        if (c == EOF) {
            if (ferror(stream))
                return TEXT_LINE_READ_ERROR;
            if (stored == 0)
                return TEXT_LINE_END;
            break;
        }
        if (c == 0 || c == 26)
            continue;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = getc(stream);
            if (next != '\n' && next != EOF)
                ungetc(next, stream);
            break;
        }
        if (stored >= maximum) {
            buffer[maximum] = '\0';
            *length = maximum;
            return TEXT_LINE_TOO_LONG;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    while (stored > 1 && buffer[stored - 1] == ' ')
        --stored;
    buffer[stored] = '\0';
    *length = stored;
    return TEXT_LINE_READ;
}

int lines_differ(const char *line1, const char *line2, int *column)
{
    int i = 0;
    while (line1[i] != '\0' && line1[i] == line2[i])
        ++i;
    if (column != nullptr)
        *column = i + 1;
    return line1[i] != line2[i] ? 1 : 0;
}

void close_two_files(FILE *a, FILE *b)
{
    if (a != nullptr)
        fclose(a);
    if (b != nullptr)
        fclose(b);
}

int compare_text_files(const char *reference, const char *test, FILE *detail)
{
    if (detail == nullptr)
        detail = stderr;
    if (reference == nullptr)
        reference = "";
    if (test == nullptr)
        test = "";

    FILE *ref = utf8_fopen(reference, "rb");
    FILE *tst = nullptr;
    int result = -1;
    if (ref == nullptr) {
        fprintf(detail, "Cannot open reference file: %s\n", reference);
    } else if ((tst = utf8_fopen(test, "rb")) == nullptr) {
        fprintf(detail, "Cannot open test file: %s\n", test);
    } else {
        std::vector<char> line1(TEXT_COMPARE_LINE_MAX + 1), line2(TEXT_COMPARE_LINE_MAX + 1);
        int length = 0; /* shared by both files: the length of the line read last */
        for (int n = 1;; ++n) {
            int r1 = read_text_line(ref, line1.data(), TEXT_COMPARE_LINE_MAX, &length);
            int r2 = read_text_line(tst, line2.data(), TEXT_COMPARE_LINE_MAX, &length);
            if (r1 != r2 || r1 == TEXT_LINE_READ_ERROR) {
                fprintf(detail,
                        "Reading of the files failed, err_code_1:0x%x, err_code_2:0x%x,\nline:%d, column:%d\n",
                        static_cast<unsigned>(r1), static_cast<unsigned>(r2), n, 1 + length);
                break;
            }
            if (r1 == TEXT_LINE_END) {
                qx_message(both_names("ASCII Files ", reference, test, " compared ok").c_str(), nullptr, 0);
                result = 0;
                break;
            }
            if (r1 == TEXT_LINE_TOO_LONG) {
                fprintf(detail, "Line too long \n");
                break;
            }
            int column = 0;
            if (lines_differ(line1.data(), line2.data(), &column)) {
                fprintf(detail, "Compare failed: %s at line %d - col %d\n", test, n, column);
                fprintf(detail, "LN1: %s\n", line1.data());
                fprintf(detail, "LN2: %s\n", line2.data());
                break;
            }
        }
    }
    if (result != 0)
        qx_message(both_names("**** ASCII Files", reference, test, " compare error ****").c_str(), nullptr, 0);
    close_two_files(ref, tst);
    fflush(detail);
    return result;
}

int binary_compare(char **words, int count)
{
    if (words == nullptr || count < 2 || words[0] == nullptr || words[1] == nullptr) {
        qx_message("Binary compare must have two arguments", nullptr, 0);
        return -1;
    }
    FILE *a = utf8_fopen(words[0], "rb");
    if (a == nullptr) {
        qx_message("Cannot open file %s", words[0], 0);
        return -1;
    }
    FILE *b = utf8_fopen(words[1], "rb");
    if (b == nullptr) {
        qx_message("Cannot open file %s", words[1], 0);
        fclose(a);
        return -1;
    }
    uint64_t skip = count > 2 ? read_skip_count(words[2]) : 0;

    std::string heading = std::string("Comparing ") + words[0] + " to " + words[1];
    qx_message(heading.c_str(), nullptr, 0);

    /* 64-bit position, so that files past 4 GB are still counted right. */
    uint64_t position = 0;
    int result = -1;
    for (;;) {
        int ca = getc(a);
        int cb = getc(b);
        if ((ca == EOF && ferror(a)) || (cb == EOF && ferror(b))) {
            /* A file that cannot be read (a folder, say) is never reported as equal. */
            qx_message("Cannot read file %s", ca == EOF && ferror(a) ? words[0] : words[1], 0);
            break;
        }
        if (position < skip && !(ca == EOF && cb == EOF)) {
            ++position;
            continue;
        }
        if (ca == EOF && cb == EOF) {
            qx_message("Binary compare ok", nullptr, 0);
            result = 0;
            break;
        }
        if (ca == EOF || cb == EOF) {
            qx_message("premature end of file", nullptr, 0);
            break;
        }
        if (ca != cb) {
            std::string where = std::to_string(position);
            qx_message("difference at position %s", where.c_str(), 0);
            break;
        }
        ++position;
    }
    close_two_files(a, b);
    return result;
}
