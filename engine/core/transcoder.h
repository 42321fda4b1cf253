// Character-set conversion through iconv for one side of a transfer. Bytes that cannot be
// converted are either an error or replaced by a substitution character, within an allowance
// shared by the whole transfer; every problem is counted for the encoding summary.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace qxe {

struct SubstitutionPolicy {
    bool substitute = true;   // false: the first problem is an error
    char replacement = '?';
    int *allowance = nullptr; // substitutions left for the whole transfer; NULL = unlimited
};

class Transcoder {
public:
    Transcoder() = default;
    ~Transcoder();
    Transcoder(const Transcoder &) = delete;
    Transcoder &operator=(const Transcoder &) = delete;

    // Prepares conversion from `from` to `to` (iconv names; "" = UTF-8, "system" = the locale's
    // character set). Returns false with a message when iconv does not know one of them.
    bool open(const std::string &from, const std::string &to, std::string &error);
    void close();

    // True when no conversion is needed (both sides are the same character set).
    bool identity() const { return cd_ == reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, appending to `out`. Problems found are added to *problems. Returns false
    // (with a message) when a problem may not be substituted.
    bool convert(std::string_view in, std::string &out, const SubstitutionPolicy &policy, int *problems,
                 std::string &error);

    // Canonical iconv name for a user's character-set name ("" and "utf8" give "UTF-8",
    // "system" the locale's set).
    static std::string canonical_name(const std::string &name);
    // True when iconv can convert between UTF-8 and the named set in the given direction.
    static bool supported(const std::string &name);

private:
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    std::string from_, to_;
};

// The length of the UTF-8 sequence a lead byte announces (1 for anything else).
size_t utf8_sequence_length(unsigned char lead);

// Validates UTF-8 (well-formed, no overlongs or surrogates); returns the offset of the first bad
// byte or npos when the text is valid.
size_t find_invalid_utf8(std::string_view s);

}  // namespace qxe
