// Stata reader: the dictionary from readstat's metadata pass, records from its data pass.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/worker_count.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/options/option_ids.h"
#include "engine/formats/stata/dta_records.h"
#include "engine/formats/stata/stata_internal.h"
#include "engine/formats/stata/stata_strls.h"

namespace qxe::stata {
namespace {

// The field that names a variable's label set: 9 bytes before release 110, 33 before 118, then 129.
size_t stata_label_name_limit(int release) { return release >= 118 ? 129 : release >= 110 ? 33 : 9; }

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Stata's dates, datetimes and times are numbers told apart by their display formats: %td days
// since 1960, %tc and %tC milliseconds since 1960 (a %tc format that shows only the clock holds a
// time of day).
void classify(Variable &v, rstat::ColumnKind &kind) {
    if (kind != rstat::ColumnKind::Number) return;
    std::string f = v.format;
    if (starts_with(f, "%-")) f.erase(1, 1);
    if (starts_with(f, "%td") || starts_with(f, "%d")) {
        kind = rstat::ColumnKind::Days1960;
        v.source_type = (v.source_type & kVValueLabel) | kVDate;
        v.target_type = kTDate;
    } else if (starts_with(f, "%tc") || starts_with(f, "%tC")) {
        // A clock-only format: hours, minutes, seconds and am/pm, no date part.
        std::string rest = f.substr(3);
        const bool any = !rest.empty();
        for (const char *token : {"a.m.", "p.m.", "A.M.", "P.M.", "sss", "HH", "hh", "Hh", "MM", "mm", "SS", "ss", "am",
                                  "pm", "AM", "PM"}) {
            for (size_t at = rest.find(token); at != std::string::npos; at = rest.find(token))
                rest.replace(at, std::strlen(token), " ");
        }
        bool clock_only = any;
        for (char ch : rest)
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) clock_only = false;
        kind = clock_only ? rstat::ColumnKind::TimeMillis : rstat::ColumnKind::Millis1960;
        v.source_type = (v.source_type & kVValueLabel) | (clock_only ? kVTime : kVDateTime);
        v.target_type = clock_only ? kTTime : kTDateTime;
    }
}

class StataReader : public rstat::ReadstatReader {
public:
    explicit StataReader(const std::string &path) : ReadstatReader(path, readstat_parse_dta) {}
    // The data pass reads the long strings through strls_: it stops before they go.
    ~StataReader() override { source_.stop(); }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        // Files before release 118 do not declare their character set: the input's set applies.
        unsigned char head[32] = {};
        size_t n = 0;
        if (std::FILE *f = std::fopen(path_.c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        // readstat takes the release of a file without tags from its first byte whatever the
        // bytes after it say.
        int release = stata_file_release(head, n);
        if (release == 0 && n > 0 && head[0] != '<') release = head[0];
        // Releases before 118 hold their texts in a legacy set, yet some writers put UTF-8 there:
        // the source takes each text that is UTF-8 as such and converts the others.
        apply_text_policy(ctx);
        const bool legacy = release > 0 && release < 118;
        const std::string charset = stata_legacy_charset(ctx.input_charset);
        if (legacy && skip_encoding(ctx)) source_.set_file_encoding(charset);
        Status st = source_.set_legacy_text(legacy && !skip_encoding(ctx) ? charset : "", ctx.counters);
        if (!st) return st;
        source_.set_label_name_limit(stata_label_name_limit);
        // The long strings are read from the file cell by cell, not by readstat.
        st = strls_.open(path_);
        if (!st) return st;
        source_.set_patches(strls_.hidden_section());
        if (strls_.active())
            source_.set_cell_text(strls_.columns(), [this](size_t column, int64_t row, std::string &out, std::string &error) {
                return strls_.text(column, row, out, error);
            });
        rstat::SourceLayout layout;
        st = source_.read_layout(layout);
        if (!st && release > 0 && release <= 105) {
            // readstat reads the value labels of release 105 in the layout of later releases and
            // fails on files that hold them in the earlier one. The data do not depend on them:
            // read the file without its labels and say so.
            source_.set_value_labels(false);
            if (source_.read_layout(layout)) {
                if (ctx.warn)
                    ctx.warn("The value labels of " + path_ + " could not be read and were left out (" + st.message +
                             ")");
                st = Status::ok();
            }
            source_.set_value_labels(true);
        }
        if (!st) return st;
        // The character set the text is read in: the input's for the releases that declare none.
        if (layout.dict.encoding.empty()) layout.dict.encoding = release > 0 && release < 118 ? charset : "UTF-8";
        for (size_t i = 0; i < layout.kinds.size() && i < layout.dict.vars.size(); ++i)
            classify(layout.dict.vars[i], layout.kinds[i]);
        // The long strings (strL) of release 117 are texts of the file like the others: the source
        // converts them with the rest.
        note_utf8(ctx);
        read_records_in_blocks(layout, legacy && skip_encoding(ctx));
        return begin_records(layout, dict);
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        apply_text_policy(ctx);
        const int64_t n = read_records(batch, error);
        note_utf8(ctx);
        return n;
    }

private:
    // With workers to spare, the data section of a file of release 117 on is read in blocks and
    // decoded on the workers rather than value by value through readstat, the texts as readstat
    // would hand them over (the strL texts still come from strls_, in order): that is, files
    // whose texts readstat passes on as bytes (a release 117 file read in a character set
    // readstat converts from keeps to readstat, and so do texts wider than its buffer holds once
    // widened to UTF-8).
    void read_records_in_blocks(const rstat::SourceLayout &layout, bool converted_by_readstat) {
        source_.set_fixed_records({});
        if (worker_count() < 2 || !strls_.active() || converted_by_readstat) return;
        const std::vector<uint16_t> &codes = strls_.type_codes();
        const std::vector<uint64_t> &offsets = strls_.cell_offsets();
        if (layout.dict.case_count < 0 || codes.size() != layout.kinds.size() || strls_.record_length() == 0) return;
        std::vector<DtaColumn> columns;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (!DtaRecordDecoder::decodable(codes[i])) return;
            if (strls_.release() < 118 && codes[i] <= 2045 && codes[i] > kWidestLegacyText) return;
            const bool text = codes[i] <= 2045 || codes[i] == DtaRecordDecoder::kStrL;
            if (text != (layout.kinds[i] == rstat::ColumnKind::String)) return;
            columns.push_back({offsets[i], codes[i], layout.kinds[i]});
        }
        rstat::FixedRecords records;
        records.offset = static_cast<int64_t>(strls_.data_offset());
        records.length = static_cast<size_t>(strls_.record_length());
        records.count = layout.dict.case_count;
        records.decode = DtaRecordDecoder(std::move(columns), strls_.record_length(), strls_.most_significant_first());
        source_.set_fixed_records(std::move(records));
    }
    // readstat widens the texts of a legacy file into a buffer of its own; texts up to this width
    // fit it whatever their bytes.
    static constexpr uint16_t kWidestLegacyText = 1023;

    static bool skip_encoding(const DriverContext &ctx) {
        return ctx.options != nullptr && ctx.options->value(kOptSkipEncoding) != 0;
    }

    // Text that is not UTF-8 where it should be is replaced under the encoding options (records
    // 93-95) and counted; option 70 passes the bytes unchanged.
    void apply_text_policy(DriverContext &ctx) {
        SubstitutionPolicy policy;
        if (ctx.options != nullptr) {
            policy.substitute = ctx.options->value(kOptOnEncError) == 1;
            const int c = ctx.options->value(kOptSubstChar);
            if (c > 0 && c < 0x80) policy.replacement = static_cast<char>(c);
        }
        if (ctx.counters != nullptr) policy.allowance = &ctx.counters->substitutions_left;
        source_.set_text_policy(!skip_encoding(ctx), policy, ctx.counters != nullptr ? &ctx.counters->input_data : nullptr);
    }

    // Says once that a file of a legacy set holds UTF-8 and was read so.
    void note_utf8(DriverContext &ctx) {
        if (source_.take_utf8_notice() && ctx.info)
            ctx.info(path_ + ": this Stata release names no character set, and its texts are UTF-8: they were read "
                             "as UTF-8");
    }

    StrlReader strls_;
};

}  // namespace

std::unique_ptr<Reader> open_stata_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    return rstat::open_regular_file<StataReader>(path, st);
}

}  // namespace qxe::stata
