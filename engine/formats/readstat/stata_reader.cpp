// Stata reader: the dictionary from readstat's metadata pass, records from its data pass.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/readstat/readstat_source.h"
#include "formats/readstat/stata_driver.h"

namespace qxe::stata {
namespace {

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

class StataReader : public Reader {
public:
    explicit StataReader(const std::string &path) : path_(path), source_(path, readstat_parse_dta) {}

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
        // bytes after it say; a release it could take that we do not know gets the shortest field.
        int release = stata_file_release(head, n);
        if (release == 0 && n > 0 && head[0] != '<') release = head[0];
        if (release > 0 && release < 118 && !ctx.input_charset.empty()) source_.set_file_encoding(ctx.input_charset);
        // The field that names a variable's label set: 9 bytes before release 110, 33 before 118.
        source_.set_label_name_limit(release >= 118 ? 129 : release >= 110 ? 33 : 9);
        Status st = check_stata_strls(path_);
        if (!st) return st;
        rstat::SourceLayout layout;
        st = source_.read_layout(layout);
        if (!st) return st;
        for (size_t i = 0; i < layout.kinds.size() && i < layout.dict.vars.size(); ++i)
            classify(layout.dict.vars[i], layout.kinds[i]);
        kinds_ = layout.kinds;
        dict = std::move(layout.dict);
        dict.name = std::filesystem::path(path_).stem().string();
        case_count_ = dict.case_count;
        return source_.start(kinds_);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        return source_.start(kinds_);
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        (void)ctx;
        if (batch.width() < kinds_.size()) {
            error = Status::error(kErrInternal, "The batch is narrower than the dictionary");
            return -1;
        }
        return source_.read(batch, error);
    }

    double progress() const override { return source_.progress(); }
    int64_t case_count() const override { return case_count_; }

private:
    std::string path_;
    rstat::ReadstatSource source_;
    std::vector<rstat::ColumnKind> kinds_;
    int64_t case_count_ = -1;
};

}  // namespace

std::unique_ptr<Reader> open_stata_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        st = Status::error(kErrNoAccess, "Cannot open " + path);
        return nullptr;
    }
    st = Status::ok();
    return std::make_unique<StataReader>(path);
}

}  // namespace qxe::stata
