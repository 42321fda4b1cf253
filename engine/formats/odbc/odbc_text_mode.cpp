// How the texts of one side travel between the engine and the driver: as UTF-16 through the
// Unicode interface ("wide"), or as bytes of the session encoding ("multibyte"), converted here
// from and to the engine's UTF-8.
#include <cctype>

#include "engine/formats/odbc/odbc_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"

namespace qxe::formats::odbc {

namespace {

// Drops blanks and tabs anywhere, not only at the ends, so "Multi Byte" becomes "multibyte". The
// cast to unsigned char is needed because tolower is undefined for negative values.
std::string lower_trimmed(const std::string &s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Settles the mode first, then the encoding. For each, a non-empty parameter wins over the option
// of the same side.
Status TextMode::open(const DatabaseParams &p, const OptionSource *options, bool reading) {
    const char *side = reading ? "dbr" : "dbw";
    if (p[QXP_CHAR_MODE] && !p[QXP_CHAR_MODE]->empty()) {
        const std::string mode = lower_trimmed(*p[QXP_CHAR_MODE]);
        if (mode != "wide" && mode != "multibyte")
            return Status::error(Error::kBadSetting, "Invalid " + std::string(side) + " char-mode " +
                                                         *p[QXP_CHAR_MODE] + ": wide or multibyte");
        wide_ = mode == "wide";
    } else {
        // Without an option source the side is wide.
        wide_ = options == nullptr || options->value(reading ? kOptOdbcReadUnicode : kOptOdbcWriteUnicode) != 0;
    }
    // Wide texts need no session encoding, so encoding_ and both transcoders stay as they were.
    if (wide_) return Status::ok();
    std::string name = p[QXP_ENCODING] && !p[QXP_ENCODING]->empty() ? *p[QXP_ENCODING] : std::string();
    if (name.empty() && options != nullptr) name = options->text(reading ? kOptOdbcReadSessEnc : kOptOdbcWriteSessEnc);
    if (name.empty()) name = "system";
    encoding_ = name;
    std::string error;
    const std::string set = Transcoder::canonical_name(name);
    // Opens only the direction this side needs: a reader gets to_utf8_, a writer from_utf8_.
    if (!(reading ? to_utf8_.open(set, "UTF-8", error) : from_utf8_.open("UTF-8", set, error)))
        return Status::error(Error::kBadSetting, "The ODBC session encoding " + name + " is not known: " + error);
    return Status::ok();
}

// Asks for a strict conversion, without substitutes. The error text and the problem count stay
// local, so the caller learns only success or failure.
bool TextMode::convert(Transcoder &t, std::string_view in, std::string &out) {
    out.clear();
    std::string error;
    SubstitutionPolicy strict;
    strict.substitute = false;
    int problems = 0;
    return t.convert(in, out, strict, &problems, error);
}

}  // namespace qxe::formats::odbc
