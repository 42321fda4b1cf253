/*
 * Joins the codes of one environment with the engine-wide ones into a single option source, and
 * derives character sets, the sampling seed and the empty-filter test from option text.
 */
#include "engine/core/environment_support.h"

#include "common/text_nocase.h"
#include "engine/where/where.h"

#include <cctype>

namespace qxe {

CodeSettings &engine_codes() {
    // Built on the first call; every caller then gets the same object, so a change shows
    // everywhere.
    static CodeSettings codes;
    return codes;
}

std::unique_ptr<CodeSettings> make_code_settings() { return std::make_unique<CodeSettings>(); }

std::unique_ptr<OptionSource> make_option_source(const CodeSettings &env_codes) {
    return std::make_unique<OptionView>(&env_codes, &engine_codes());
}

std::string input_charset_name(const OptionSource &options) { return options.text(kOptReadEncoding); }
std::string output_charset_name(const OptionSource &options) { return options.text(kOptWriteEncoding); }

bool where_text_is_empty(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Needs no blank after the keyword: " WHERE " moves i from 1 to 6, then to 7, the size, so
    // true; "wherex" stops at 5 of 6, so false.
    if (text.size() - i >= 5 && equal_nocase(text.substr(i, 5), "where")) i += 5;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i == text.size();
}

uint64_t seed_from_options(const OptionSource &options) { return where::seed_from_setting(options.text(kOptSampleSeed)); }

}  // namespace qxe
