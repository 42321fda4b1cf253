// What the readers over a ReadstatSource share: the column kinds the data pass converts by,
// rewinding, reading into a batch at least as wide as the dictionary, progress and the record
// count; and the check every reader's open makes before it takes a path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/driver.h"
#include "engine/formats/shared/readstat_source.h"

namespace qxe::rstat {

// Whether `path` names a regular file: `st` says "Cannot open ..." when it does not, else ok.
bool check_regular_file(const std::string &path, Status &st);

// A reader of type R (made from the path) over `path` when that is a regular file; else null
// with `st` saying why.
template <class R>
std::unique_ptr<Reader> open_regular_file(const std::string &path, Status &st) {
    if (!check_regular_file(path, st)) return nullptr;
    return std::make_unique<R>(path);
}

class ReadstatReader : public Reader {
public:
    ReadstatReader(const std::string &path, ParseFunction parse) : path_(path), source_(path, parse) {}

    Status rewind(DriverContext &ctx) override;
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;
    double progress() const override { return source_.progress(); }
    int64_t case_count() const override { return case_count_; }

protected:
    // Hands the finished layout over: its kinds kept for the data pass, its dictionary (named
    // after the file) into `dict`, and the data pass started.
    Status begin_records(SourceLayout &layout, Dictionary &dict);
    // The next records of the data pass; -1 with `error` set for a batch narrower than the
    // dictionary.
    int64_t read_records(RecordBatch &batch, Status &error);

    std::string path_;
    ReadstatSource source_;
    std::vector<ColumnKind> kinds_;
    int64_t case_count_ = -1;
};

}  // namespace qxe::rstat
