// The text that marks a missing number or date in text data (option records 17 and 27).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

// The text that marks a missing number in text data (records 17 and 27): "none" (or empty) =
// only empty fields are missing; "extended" = ".", ".a" to ".z" and "._"; any other text = that
// text, compared without regard to case when reading.
struct MissingText {
    enum Mode { kNone, kExtended, kText };
    Mode mode = kNone;
    std::string text;

    static MissingText from_option(const std::string &value);
    // The option word or text this stands for ("none", "extended" or the text).
    std::string option_text() const;

    // Reading: the missing code a trimmed, non-empty field stands for, or kPresent.
    uint8_t code_of(std::string_view field) const;
    // Writing: the text for a missing code (""/"."/".a"/the text). `buf` holds at least 3 bytes.
    std::string_view text_for(uint8_t code, char *buf) const;
};

}  // namespace qxe
