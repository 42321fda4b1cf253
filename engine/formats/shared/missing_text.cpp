/*
 * Translates between missing codes and their text in both directions, by a mode that from_option
 * chooses and the other methods switch on. Text mode has one text for every code, so letter codes
 * written with it read back as system missing; extended mode keeps them apart.
 */
#include "engine/formats/shared/missing_text.h"

#include "common/text_nocase.h"
#include "engine/core/record_batch.h"

namespace qxe {

MissingText MissingText::from_option(const std::string &value) {
    MissingText m;
    if (value.empty() || equal_nocase(value, "none")) m.mode = kNone;
    else if (equal_nocase(value, "extended")) m.mode = kExtended;
    else {
        m.mode = kText;
        m.text = value;
    }
    return m;
}

std::string MissingText::option_text() const {
    switch (mode) {
    case kNone: return "none";
    case kExtended: return "extended";
    default: return text;
    }
}

// In extended mode ".b" and ".B" both give kMissingA + 1, while ".5" matches no form and stays
// kPresent.
uint8_t MissingText::code_of(std::string_view field) const {
    switch (mode) {
    case kNone: return kPresent;
    case kText: return equal_nocase(field, text) ? kSysMissing : kPresent;
    case kExtended:
        if (field == ".") return kSysMissing;
        if (field.size() == 2 && field[0] == '.') {
            char c = field[1];
            if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(kMissingA + (c - 'a'));
            if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(kMissingA + (c - 'A'));
            if (c == '_') return kMissingUnderscore;
        }
        return kPresent;
    }
    return kPresent;
}

// The result may point into `buf` or `text`, so it must not outlive either.
std::string_view MissingText::text_for(uint8_t code, char *buf) const {
    switch (mode) {
    case kNone: return {};
    case kText: return text;
    case kExtended:
        buf[0] = '.';
        if (code >= kMissingA && code <= kMissingZ) {
            buf[1] = static_cast<char>('a' + (code - kMissingA));
            return {buf, 2};
        }
        if (code == kMissingUnderscore) {
            buf[1] = '_';
            return {buf, 2};
        }
        // System missing, and a code with no letter, becomes a plain ".".
        return {buf, 1};
    }
    return {};
}

}  // namespace qxe
