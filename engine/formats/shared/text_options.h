// What a text format takes from the options besides its values: the line end, the rules for
// characters the output's set lacks, and the character set it writes in.
#pragma once

#include <string>

#include "engine/core/driver.h"
#include "engine/core/transcoder.h"

namespace qxe {

// "\r\n" or "\n" by record 38 (crlf and win: CR LF; unix: LF).
const char *line_ending_of(const OptionSource *options);

// The substitution policy of records 93/94 with the transfer's allowance.
SubstitutionPolicy substitution_policy(const DriverContext &ctx);

// The character set a text writer writes in: the output side's set and records 70 and 82.
struct OutputCharset {
    std::string name;     // canonical iconv name
    bool convert = true;  // text is converted into the set (record 70 off)
    bool bom = false;     // record 82 asks for a byte-order mark and the set is a Unicode set
                          // (UTF-8, UTF-16 or UTF-32 of a stated byte order) that has one
};

// Reads the output character set of a text writer into `cs` and, when text is converted, opens
// `tc` from UTF-8 into it (with look-alikes for missing characters when `transliterate`). False
// with a message when iconv does not know the set.
bool open_output_charset(const DriverContext &ctx, Transcoder &tc, OutputCharset &cs, std::string &error,
                         bool transliterate = false);

// True when the character set writes every printable ASCII character, tab, CR and LF as the same
// single bytes (UTF-8, ISO-8859-x, Windows code pages; not UTF-16 or EBCDIC). Byte columns and
// byte delimiters only make sense in such a set.
bool ascii_compatible_charset(const std::string &charset);

}  // namespace qxe
