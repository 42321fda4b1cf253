// Text a reader takes from its file in the file's character set, handed on as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/driver.h"
#include "engine/core/transcoder.h"

namespace qxe {

// `bytes` converted by `text` (plain ASCII and identity conversions are copied as they are);
// characters the set lacks are substituted and counted in ctx.counters->*field.
std::string decode_input_text(Transcoder &text, std::string_view bytes, DriverContext &ctx,
                              int EncodingCounters::*field);

}  // namespace qxe
