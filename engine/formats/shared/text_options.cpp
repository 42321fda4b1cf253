#include "engine/formats/shared/text_options.h"

#include <cctype>

#include "engine/options/option_ids.h"

namespace qxe {

const char *line_ending_of(const OptionSource *options) {
    // Keyword list crlf,win,unix: 0 and 1 are CR LF, 2 is LF.
    if (options == nullptr) return "\n";
    return options->value(kOptLineEndings) == 2 ? "\n" : "\r\n";
}

SubstitutionPolicy substitution_policy(const DriverContext &ctx) {
    SubstitutionPolicy p;
    if (ctx.options != nullptr) {
        p.substitute = ctx.options->value(kOptOnEncError) == 1;
        int c = ctx.options->value(kOptSubstChar);
        p.replacement = c > 0 && c < 256 ? static_cast<char>(c) : '?';
    }
    p.allowance = ctx.counters != nullptr ? &ctx.counters->substitutions_left : nullptr;
    return p;
}

bool open_output_charset(const DriverContext &ctx, Transcoder &tc, OutputCharset &cs, std::string &error,
                         bool transliterate) {
    const OptionSource *opt = ctx.options;
    cs.name = Transcoder::canonical_name(ctx.output_charset);
    cs.convert = opt == nullptr || opt->value(kOptSkipEncoding) == 0;
    std::string u;  // the name's letters and digits, upper-cased
    for (char c : cs.name) {
        unsigned char b = static_cast<unsigned char>(c);
        if (std::isalnum(b)) u += static_cast<char>(std::toupper(b));
    }
    cs.bom = opt != nullptr && opt->value(kOptWriteBom) != 0 &&
             (u == "UTF8" || u == "UTF16LE" || u == "UTF16BE" || u == "UTF32LE" || u == "UTF32BE");
    return !cs.convert || tc.open("UTF-8", cs.name, error, transliterate);
}

bool ascii_compatible_charset(const std::string &charset) {
    std::string name = Transcoder::canonical_name(charset);
    if (name == "UTF-8") return true;
    Transcoder t;
    std::string error;
    if (!t.open("UTF-8", name, error)) return false;
    if (t.identity()) return true;
    std::string probe = "\t\r\n";
    for (int c = 0x20; c < 0x7f; ++c) probe.push_back(static_cast<char>(c));
    std::string out;
    SubstitutionPolicy strict;
    strict.substitute = false;
    int problems = 0;
    return t.convert(probe, out, strict, &problems, error) && out == probe;
}

}  // namespace qxe
