// Character-set conversion through iconv for one side of a transfer. Bytes that cannot be
// converted are either an error or replaced by a substitution character, within an allowance
// shared by the whole transfer; every problem is counted for the encoding summary.
//
// One conversion loop (pump) serves every caller: whole texts (convert), pieces of one long
// output stream (convert_stream) and input read in chunks, where a character cut by the end of
// a chunk waits for the next one (pump itself).
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qxe {

struct SubstitutionPolicy {
    bool substitute = true;   // false: the first problem is an error
    char replacement = '?';
    int *allowance = nullptr; // substitutions left for the whole transfer; NULL = unlimited
};

// What becomes of a character a conversion cannot take (a sequence that is invalid in the source
// set, a character the target set lacks, or a sequence cut by the end of the last input).
class ConversionProblems {
public:
    ConversionProblems(char replacement, bool encode) : replacement_(replacement), encode_(encode) {}
    virtual ~ConversionProblems() = default;

    // Counts one problem, whose replacement will be written at `at` in the output; true when the
    // replacement may stand in for the character, false (with `error`) when the conversion stops.
    virtual bool take(const char *at, std::string &error) = 0;

    char replacement() const { return replacement_; }
    // True: the replacement is an ASCII character converted into the target set like the text
    // around it (outputs in any set, UTF-16 included). False: it is written as the byte itself.
    bool encode() const { return encode_; }

private:
    char replacement_;
    bool encode_;
};

class Transcoder {
public:
    Transcoder() = default;
    ~Transcoder();
    Transcoder(const Transcoder &) = delete;
    Transcoder &operator=(const Transcoder &) = delete;

    // Prepares conversion from `from` to `to` (iconv names; "" = UTF-8, "system" = the locale's
    // character set); `transliterate` lets characters the target lacks become look-alikes.
    // Returns false with a message when iconv does not know one of them.
    bool open(const std::string &from, const std::string &to, std::string &error, bool transliterate = false);
    void close();
    // Back to the initial state, for a stream that starts again.
    void reset();

    // True when no conversion is needed (both sides are the same character set).
    bool identity() const { return cd_ == reinterpret_cast<iconv_t>(-1); }
    const std::string &from() const { return from_; }
    const std::string &to() const { return to_; }

    // Converts `in`, appending to `out`. Problems found are added to *problems. Returns false
    // (with a message) when a problem may not be substituted.
    bool convert(std::string_view in, std::string &out, const SubstitutionPolicy &policy, int *problems,
                 std::string &error);

    // Converts one piece of a longer output stream, appending to `out`: the state carries over
    // from piece to piece (a byte-order mark is written once). A piece ends on a character
    // boundary. Not for identity conversions.
    bool convert_stream(std::string_view in, std::string &out, ConversionProblems &problems, std::string &error);

    // The conversion loop. Converts from [in, in + left) into [out, out + room), advancing all
    // four. kDone: the input is used up. kFull: the output has no room for more. kCut: the input
    // ends inside a character and is not the `last` of its stream (the rest waits for more
    // input). kStopped: `problems` refused a character (`error` says why). Not for identity
    // conversions.
    enum class Pump { kDone, kFull, kCut, kStopped };
    Pump pump(const char *&in, size_t &left, char *&out, size_t &room, bool last, ConversionProblems &problems,
              std::string &error);

    // Canonical iconv name for a user's character-set name ("" and "utf8" give "UTF-8",
    // "system" the locale's set).
    static std::string canonical_name(const std::string &name);
    // True when iconv can convert between UTF-8 and the named set in the given direction.
    static bool supported(const std::string &name);

private:
    size_t bad_length(const char *in, size_t left) const;

    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    std::string from_, to_;
    bool from_utf8_ = false;
    size_t unit_ = 1;  // code unit of the source set: the bytes skipped for one that is bad
};

// The length of the UTF-8 sequence a lead byte announces (1 for anything else).
size_t utf8_sequence_length(unsigned char lead);

// Validates UTF-8 (well-formed, no overlongs or surrogates); returns the offset of the first bad
// byte or npos when the text is valid.
size_t find_invalid_utf8(std::string_view s);

}  // namespace qxe
