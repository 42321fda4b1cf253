// Glue between an environment and the option table, the where-expression compiler and the
// engine-wide settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/dictionary.h"
#include "engine/core/environment.h"
#include "engine/options/option_ids.h"
#include "engine/options/option_values.h"

namespace qxe {

// Codes set on handle 0, for the whole engine.
CodeSettings &engine_codes();

std::unique_ptr<CodeSettings> make_code_settings();
std::unique_ptr<OptionSource> make_option_source(const CodeSettings &env_codes);

inline int codes_value(const CodeSettings &codes, int code) { return codes.value(code); }

// The character sets of each side as the options give them ("" for UTF-8 / the file's own).
std::string input_charset_name(const OptionSource &options);
std::string output_charset_name(const OptionSource &options);

// Where expressions: "", blanks or the keyword alone select every record.
bool where_text_is_empty(const std::string &text);
// The seed of the sampling functions from record 2 (a number > 0), else one from the clock.
uint64_t seed_from_options(const OptionSource &options);
// Compiles text against the dictionary. On an error `error` holds the message and the result is
// NULL; an expression that selects every record also gives NULL with an empty error.
std::unique_ptr<RecordFilter> compile_where(const std::string &text, const Dictionary &dict, uint64_t seed,
                                            std::string &error);

}  // namespace qxe
