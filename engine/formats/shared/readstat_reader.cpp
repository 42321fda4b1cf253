// What the readers over a ReadstatSource share (see readstat_reader.h).
#include "engine/formats/shared/readstat_reader.h"

#include <filesystem>
#include <utility>

namespace qxe::rstat {

bool check_regular_file(const std::string &path, Status &st) {
    std::error_code ec;
    // With the error_code overload a failed lookup gives false instead of throwing, like a
    // directory does.
    if (!std::filesystem::is_regular_file(path, ec)) {
        st = read_failure(Error::kNoAccess, path);
        return false;
    }
    st = Status::ok();
    return true;
}

Status ReadstatReader::rewind(DriverContext &ctx) {
    (void)ctx;
    // Starting again stops the running pass and drops its queued batches, so reading resumes at
    // the first record.
    return source_.start(kinds_);
}

int64_t ReadstatReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    (void)ctx;
    return read_records(batch, error);
}

Status ReadstatReader::begin_records(SourceLayout &layout, Dictionary &dict) {
    kinds_ = layout.kinds;
    dict = std::move(layout.dict);
    // Set after the move, which would overwrite it; "/data/a.b.sav" gives "a.b".
    dict.name = std::filesystem::path(path_).stem().string();
    case_count_ = dict.case_count;
    return source_.start(kinds_);
}

int64_t ReadstatReader::read_records(RecordBatch &batch, Status &error) {
    // The source copies only the columns both sides have, so a narrower batch would lose values
    // without an error.
    if (batch.width() < kinds_.size()) {
        error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
        return kReadFailed;
    }
    return source_.read(batch, error);
}

}  // namespace qxe::rstat
