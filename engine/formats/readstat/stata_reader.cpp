// Stata reader: the dictionary from readstat's metadata pass, records from its data pass.
#include <cstdio>
#include <filesystem>

#include "formats/readstat/readstat_source.h"
#include "formats/readstat/stata_driver.h"

namespace qxe::stata {
namespace {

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
        const int release = stata_file_release(head, n);
        if (release > 0 && release < 118 && !ctx.input_charset.empty()) source_.set_file_encoding(ctx.input_charset);
        Status st = check_stata_strls(path_);
        if (!st) return st;
        rstat::SourceLayout layout;
        st = source_.read_layout(layout);
        if (!st) return st;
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
