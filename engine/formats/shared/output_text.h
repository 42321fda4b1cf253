// Text on its way into an output file: the engine's UTF-8 converted to the output's character
// set under the transfer's substitution rules (records 93-95), each problem counted with the kind
// of text it was found in, and cut to a field's length without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/transcoder.h"
#include "engine/core/driver.h"

namespace qxe::rstat {

// A character set's name reduced for looking it up in a table of a format's names: upper case,
// without '-', '_' and blanks ("windows-1252" -> "WINDOWS1252").
std::string charset_key(std::string_view name);

// The length of `s` cut to `limit` bytes without splitting a UTF-8 character.
size_t utf8_cut(std::string_view s, size_t limit);

class OutputText {
public:
    // Text goes into the file in `charset` ("" keeps it as it is); substitutions draw on the
    // transfer's allowance in ctx.counters. Fails when the set is unknown.
    Status open(const std::string &charset, const DriverContext &ctx);

    // True when text goes in unchanged (UTF-8 in, UTF-8 out).
    bool identity() const { return transcoder_.identity(); }
    // Whether the file's text is UTF-8 (so cuts keep whole characters).
    bool holds_utf8() const { return identity() || transcoder_.to() == "UTF-8"; }
    // Whether encode() would return `text` as it is.
    bool unchanged(std::string_view text) const;

    // Text in the file's set; problems are counted in the counters' `field`.
    std::string encode(std::string_view text, int EncodingCounters::*field);
    // The same conversion without counting or drawing on the allowance: for text converted
    // (and counted) once already whose bytes are needed again.
    std::string encode_again(std::string_view text);
    // Whether the set holds every character of `text`.
    bool holds(std::string_view text);

    // The length of `s` (in the file's set) cut to `limit` bytes.
    size_t cut(std::string_view s, size_t limit) const {
        return holds_utf8() ? utf8_cut(s, limit) : (s.size() < limit ? s.size() : limit);
    }
    // encode(), then cut to `limit` bytes; a cut adds one to `cuts`.
    std::string fit(std::string_view text, size_t limit, int EncodingCounters::*field, int &cuts);

    // Adds `n` problems found in text on its way to the file to the counters' `field`.
    void count(int EncodingCounters::*field, int n) {
        if (counters_ != nullptr && field != nullptr) counters_->*field += n;
    }

    // The first conversion that could not substitute (the output fails with it), or "".
    const std::string &error() const { return error_; }

private:
    std::string convert(std::string_view text, const SubstitutionPolicy &policy, int *problems);

    Transcoder transcoder_;
    SubstitutionPolicy policy_;
    EncodingCounters *counters_ = nullptr;
    bool ascii_kept_ = false;  // the set holds ASCII as ASCII
    std::string error_;
};

}  // namespace qxe::rstat
