// Delimited text (engine format 18): the reader and the writer behind the driver's factories.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/formats/text/delimited_internal.h"

namespace qxe::delimited {

enum class ColumnKind : uint8_t { kNumber, kString, kDate, kTime, kDateTime };

class DelimitedReader final : public Reader {
public:
    explicit DelimitedReader(std::string path);
    ~DelimitedReader() override;

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;
    double progress() const override;
    // Known once the dictionary pass has examined the whole file.
    int64_t case_count() const override { return case_count_; }

private:
    struct Guess;
    struct DictionaryPass;

    std::string path_;
    TextInput input_;
    RecordSource source_;
    std::vector<FieldRef> fields_;

    // Settings read when the dictionary is read; the data pass keeps them.
    int names_mode_ = 0;
    bool labels_row_ = false;
    int max_lines_ = 0;
    int skip_lines_ = 0;
    NumberFormat numfmt_;
    MissingText missing_;
    DateReader dates_;
    ScanConfig scan_;

    // The dictionary.
    bool ready_ = false;
    std::vector<ColumnKind> kinds_;
    std::vector<uint32_t> widths_;
    std::vector<std::string> var_names_;
    int header_records_ = 0;
    bool whole_file_ = false;
    int64_t examined_ = 0;
    int64_t case_count_ = -1;
    int probe_problems_ = 0, probe_allowance_ = 0, free_allowance_ = 0;

    // Counts of the current pass, reported once at its end.
    int64_t short_rows_ = 0, extra_rows_ = 0, blank_lines_ = 0;
    int64_t first_short_line_ = 0, first_extra_line_ = 0;
    bool finished_ = false;
    Status failed_;  // a read error stays until the next rewind

    void load_settings(const DriverContext &ctx);
    Status scan_config(const DriverContext &ctx, ScanConfig &cfg);
    Status start(DriverContext &ctx, bool dictionary_pass);
    void report_pass(DriverContext &ctx);
    Status misfit(size_t col, std::string_view text) const;
    int64_t read_records(RecordBatch &batch, DriverContext &ctx, Status &error);
    bool fields_in_record(size_t &nf, Status &error);
    bool store_record(RecordBatch &batch, size_t nf, Status &error);
};

std::unique_ptr<Reader> open_delimited_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_delimited_writer();

}  // namespace qxe::delimited
