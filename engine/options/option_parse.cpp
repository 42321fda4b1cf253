// Parsing option texts: yes/no answers, integers, characters, keyword lists and string values.
// The console program's `set`, the windowed program's settings store and the engine's own
// defaults all go through these rules, so a value reads the same wherever it was written.
#include <climits>
#include <cstring>

#include "common/text_nocase.h"
#include "engine/options/option_values.h"
#include "engine/qxengn32.h"

namespace qxe {

namespace {

// Entry `index` of a comma-separated list: its start and length. False outside the list.
bool keyword_entry(const char *list, int index, const char *&start, size_t &length) {
    if (list == nullptr || *list == '\0' || index < 0) return false;
    const char *p = list;
    for (int i = 0;; ++i) {
        const char *comma = std::strchr(p, ',');
        size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        if (i == index) {
            start = p;
            length = n;
            return true;
        }
        if (comma == nullptr) return false;
        p = comma + 1;
    }
}

constexpr const char *kYesWords[] = {"y", "yes", "1", "true", "on"};
constexpr const char *kNoWords[] = {"n", "no", "0", "false", "off"};

}  // namespace

int parse_yes_no(const char *text, bool *valid) {
    if (valid) *valid = false;
    if (text == nullptr) return 0;
    for (const char *w : kYesWords)
        if (text_equal_nocase(text, w)) {
            if (valid) *valid = true;
            return 1;
        }
    for (const char *w : kNoWords)
        if (text_equal_nocase(text, w)) {
            if (valid) *valid = true;
            return 0;
        }
    return 0;
}

int32_t parse_integer(const char *text) {
    if (text == nullptr) return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t v = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > limit) v = limit;  // clamp, and keep consuming digits
    }
    return static_cast<int32_t>(negative ? -v : v);
}

int parse_character(const char *text) {
    if (is_empty_string_value(text)) return 0;
    return static_cast<unsigned char>(text[0]);
}

int keyword_count(const char *list) {
    if (list == nullptr || *list == '\0') return 0;
    int n = 1;
    for (const char *p = list; *p; ++p)
        if (*p == ',') ++n;
    return n;
}

int find_keyword(const char *list, const char *text) {
    if (list == nullptr || *list == '\0' || text == nullptr) return -1;
    const char *start = nullptr;
    size_t length = 0;
    for (int i = 0; keyword_entry(list, i, start, length); ++i)
        if (text_equal_nocase_n(start, length, text, std::strlen(text))) return i;
    return -1;
}

std::string keyword_at(const char *list, int index) {
    const char *start = nullptr;
    size_t length = 0;
    if (!keyword_entry(list, index, start, length)) return {};
    return std::string(start, length);
}

int parse_keyword_or_char(const char *list, const char *text) {
    int k = find_keyword(list, text);
    if (k >= 0) return k;
    if (text == nullptr || *text == '\0') return 0;
    return static_cast<unsigned char>(text[0]);
}

bool is_empty_string_value(const char *text) {
    return text == nullptr || *text == '\0' || text_equal_nocase(text, "none");
}

std::string string_value(const char *text) { return is_empty_string_value(text) ? std::string() : std::string(text); }

}  // namespace qxe

// ---- The C calls --------------------------------------------------------------------------------

namespace {

constexpr size_t kEchoMax = 64;  // bytes of the rejected text quoted in a complaint

// At most kEchoMax bytes of text, cut on a UTF-8 character boundary, "..." when cut.
std::string echo_of(const char *text) {
    size_t n = std::strlen(text);
    if (n <= kEchoMax) return std::string(text, n);
    size_t cut = kEchoMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text, cut) + "...";
}

// Copies a message into buf, shortened on a UTF-8 character boundary when it does not fit.
void copy_shortened(const std::string &message, char *buf, size_t size) {
    size_t n = message.size();
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(message[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buf, message.data(), n);
    buf[n] = '\0';
}

}  // namespace

extern "C" QX_API int QX_ParseYesNo(const char *text, char *complaint, size_t complaint_size) {
    bool valid = false;
    int v = qxe::parse_yes_no(text, &valid);
    if (complaint != nullptr && complaint_size > 0) {
        std::string message;
        if (text == nullptr)
            message = "A yes/no value is missing";
        else if (!valid)
            message = "\"" + echo_of(text) + "\" is not a yes/no value";
        if (!message.empty()) message += ": use y, yes, 1, true, on or n, no, 0, false, off";
        copy_shortened(message, complaint, complaint_size);
    }
    return v;
}

extern "C" QX_API int QX_FindKeyword(const char *list, const char *text) { return qxe::find_keyword(list, text); }

extern "C" QX_API const char *QX_GetKeywordText(const char *list, int index, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return nullptr;
    buf[0] = '\0';
    if (index < 0 || index >= qxe::keyword_count(list)) return nullptr;
    std::string word = qxe::keyword_at(list, index);
    // A keyword that does not fit is not cut: a shortened word would read back as another value.
    if (word.size() >= size) return nullptr;
    std::memcpy(buf, word.c_str(), word.size() + 1);
    return buf;
}
