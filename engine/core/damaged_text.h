// Texts that are not well-formed UTF-8 after the input's character set was applied (a damaged
// or mislabelled file): every byte that does not belong to a valid character is replaced, so
// that no output carries bytes that its own reader refuses.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/dictionary.h"

namespace qxe {

// The substitute for a byte that is not part of a valid character.
constexpr char kDamagedByteSubstitute = '?';

// `text` with each byte outside a valid UTF-8 character replaced by the substitute; true when
// something was replaced.
bool repair_utf8(std::string &text);

// Repairs the names, labels and value labels of `dict`; an output name also loses its control
// characters (to '_'). The input names stay as read: they find the variables in the input.
// Returns the number of texts that were repaired.
int repair_dictionary_texts(Dictionary &dict);

}  // namespace qxe
