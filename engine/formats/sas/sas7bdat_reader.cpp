// SAS data set reader: the dictionary from readstat's metadata pass, value labels from a formats
// catalogue when the settings name one, records from readstat's data pass.
#include <cstdio>
#include <string>

#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/sas/sas_catalogue.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/sas_format_widths.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/qxcodes.h"

namespace qxe::sas {
namespace {

// A SAS number is a date, datetime or time by its display format; widths and decimals come
// from the format too.
void classify(Variable &v, rstat::ColumnKind &kind) {
    // readstat names a variable's format as its label set: SAS keeps value labels in catalogues.
    v.label_set = -1;
    v.source_type &= ~kVValueLabel;
    if (kind != rstat::ColumnKind::Number) return;
    const SasFormat f = parse_sas_format(v.format);
    if (f.width > 0 && f.width < 256) v.width = f.width;
    v.decimals = f.decimals < v.width ? f.decimals : 0;
    kind = sas_format_kind(v.format);
    switch (kind) {
        case rstat::ColumnKind::Days1960:
            v.source_type = kVDate;
            v.target_type = kTDate;
            break;
        case rstat::ColumnKind::Seconds1960:
            v.source_type = kVDateTime;
            v.target_type = kTDateTime;
            break;
        case rstat::ColumnKind::TimeSeconds:
            v.source_type = kVTime;
            v.target_type = kTTime;
            break;
        default: break;
    }
}

class SasReader : public rstat::ReadstatReader {
public:
    explicit SasReader(const std::string &path) : ReadstatReader(path, readstat_parse_sas7bdat) {}

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        // A data set that does not name its character set is read in the input's.
        unsigned char head[kSasEncodingOffset + 1] = {};
        size_t n = 0;
        if (std::FILE *f = std::fopen(path_.c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        if (n > kSasEncodingOffset && head[kSasEncodingOffset] == 0 && !ctx.input_charset.empty() &&
            ctx.input_charset != "system")
            source_.set_file_encoding(ctx.input_charset);
        rstat::SourceLayout layout;
        Status st = source_.read_layout(layout);
        // readstat cannot take a data set of records without variables and blames memory.
        if (!st && layout.dict.vars.empty() && st.message.find(readstat_error_message(READSTAT_ERROR_MALLOC)) != std::string::npos)
            return read_failure(Error::kBadInput, path_, "the data set has no variables, or is damaged");
        if (!st) return st;
        for (size_t i = 0; i < layout.kinds.size() && i < layout.dict.vars.size(); ++i)
            classify(layout.dict.vars[i], layout.kinds[i]);
        // The formats as SAS spells them ("DATE9.", "COMMA12.2"), widths and decimals included.
        const auto widths = read_format_widths(path_);
        const bool have_widths = widths.size() == layout.dict.vars.size();
        for (size_t i = 0; i < layout.dict.vars.size(); ++i) {
            Variable &v = layout.dict.vars[i];
            SasFormat f = parse_sas_format(v.format);
            if (f.width == 0 && have_widths) {
                f.width = widths[i].first;
                f.decimals = f.width > 0 ? widths[i].second : 0;
            }
            if (f.width <= 0) continue;
            v.format = f.name + std::to_string(f.width) + "." + (f.decimals > 0 ? std::to_string(f.decimals) : "");
            if (is_string_type(v.target_type)) continue;
            if (f.width < 256) v.width = f.width;
            v.decimals = f.decimals < f.width ? f.decimals : 0;
        }
        layout.dict.label_sets.clear();
        st = attach_formats_file(layout.dict, path_, ctx);
        if (!st) return st;
        rstat::prune_empty_label_sets(layout.dict);
        return begin_records(layout, dict);
    }

};

}  // namespace

std::unique_ptr<Reader> open_sas_reader(const std::string &path, int format_code, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    unsigned char head[32] = {};
    size_t n = 0;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    } else {
        st = read_failure(Error::kNoAccess, path);
        return nullptr;
    }
    if (!looks_like_sas7bdat(head, n)) {
        st = format_code == QXF_SAS6
                 ? read_failure(Error::kNotSupported, path,
                                "SAS version 6 data files (.sd2, .ssd01, .ssd04) are not supported; only SAS data "
                                "sets of version 7 or later (.sas7bdat) are read")
                 : read_failure(Error::kBadInput, path, "it is not a SAS data set (.sas7bdat)");
        return nullptr;
    }
    st = Status::ok();
    return std::make_unique<SasReader>(path);
}

}  // namespace qxe::sas
