/*
 * Turns bytes read from a file into UTF-8, going through the converter only when a byte of 0x80 or
 * more is found in a set that needs conversion.
 */
#include "engine/formats/shared/input_text.h"

#include <algorithm>

namespace qxe {

std::string decode_input_text(Transcoder &text, std::string_view bytes, DriverContext &ctx,
                              int EncodingCounters::*field) {
    if (text.identity() || std::all_of(bytes.begin(), bytes.end(), [](char ch) { return (ch & 0x80) == 0; }))
        return std::string(bytes);
    std::string out, error;
    int problems = 0;
    text.convert(bytes, out, SubstitutionPolicy{}, &problems, error);
    // Without counters the text is still returned; only the count is dropped.
    if (problems > 0 && ctx.counters != nullptr) ctx.counters->*field += problems;
    return out;
}

}  // namespace qxe
