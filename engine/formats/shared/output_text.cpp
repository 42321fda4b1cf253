/*
 * Converts UTF-8 text to an output file's character set and cuts it to length. A call to open
 * picks the set and comes before any encoding; the encoding methods then share convert, which
 * copies text that needs no change. A failed conversion yields empty text and leaves its reason in
 * error(), so a caller can check once after several calls.
 */
#include "engine/formats/shared/output_text.h"

#include <algorithm>

namespace qxe::rstat {

std::string charset_key(std::string_view name) {
    std::string key;
    for (char ch : name) {
        if (ch == '-' || ch == '_' || ch == ' ') continue;
        key.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
    }
    return key;
}

size_t utf8_cut(std::string_view s, size_t limit) {
    if (s.size() <= limit) return s.size();
    // s[n] is the first byte dropped; while it is a continuation byte the cut would split a
    // character. For "aé" (61 C3 A9) and limit 2, s[2] is A9, so n goes back to 1.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

Status OutputText::open(const std::string &charset, const DriverContext &ctx) {
    // The policy keeps a pointer into these counters, so they must outlive this object.
    counters_ = ctx.counters;
    if (ctx.counters != nullptr) policy_.allowance = &ctx.counters->substitutions_left;
    if (charset.empty()) return Status::ok();
    std::string error;
    if (!transcoder_.open("", charset, error)) return Status::error(Error::kBadSetting, error);
    if (transcoder_.identity()) return Status::ok();
    // Most sets hold ASCII as ASCII: such text then needs no conversion.
    std::string ascii(128, '\0'), converted;
    for (size_t b = 0; b < ascii.size(); ++b) ascii[b] = static_cast<char>(b);
    SubstitutionPolicy strict;
    strict.substitute = false;
    int problems = 0;
    // All 128 ASCII bytes are tried at once without substitution; one changed byte, as in UTF-16,
    // turns the shortcut off but is no error.
    ascii_kept_ = transcoder_.convert(ascii, converted, strict, &problems, error) && problems == 0 && converted == ascii;
    return Status::ok();
}

bool OutputText::unchanged(std::string_view text) const {
    if (identity() || text.empty()) return true;
    return ascii_kept_ && std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
}

std::string OutputText::convert(std::string_view text, const SubstitutionPolicy &policy, int *problems) {
    if (unchanged(text)) return std::string(text);
    std::string out, error;
    if (!transcoder_.convert(text, out, policy, problems, error)) {
        // Later failures do not replace the first reason.
        if (error_.empty()) error_ = error.empty() ? "a character could not be converted" : error;
        out.clear();
    }
    return out;
}

std::string OutputText::encode(std::string_view text, int EncodingCounters::*field) {
    int problems = 0;
    std::string out = convert(text, policy_, &problems);
    count(field, problems);
    return out;
}

std::string OutputText::encode_again(std::string_view text) {
    SubstitutionPolicy again = policy_;
    again.allowance = nullptr;
    int problems = 0;
    return convert(text, again, &problems);
}

// This bypasses convert, so a character the set lacks leaves error() unset.
bool OutputText::holds(std::string_view text) {
    if (unchanged(text)) return true;
    SubstitutionPolicy strict;
    strict.substitute = false;
    std::string out, error;
    int problems = 0;
    return transcoder_.convert(text, out, strict, &problems, error) && problems == 0;
}

std::string OutputText::fit(std::string_view text, size_t limit, int EncodingCounters::*field, int &cuts) {
    std::string out = encode(text, field);
    // The cut follows the conversion because `limit` counts converted bytes: "é" takes two in
    // UTF-8 but one in Windows Latin 1.
    const size_t keep = cut(out, limit);
    if (keep != out.size()) ++cuts;
    out.resize(keep);
    return out;
}

}  // namespace qxe::rstat
