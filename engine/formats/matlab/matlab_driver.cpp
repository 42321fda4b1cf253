// The Matlab family's face to the table of formats: MAT-files read by either code (QXF_MATLAB,
// QXF_MATLAB7; the file's own version is read), written as level 5 (QXF_MATLAB) or 7.3
// (QXF_MATLAB7).
#include "engine/formats/format_factories.h"
#include "engine/formats/matlab/matlab_internal.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_mat_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return matlab::open_mat_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_mat5_writer() { return matlab::make_mat_writer(5); }
std::unique_ptr<Writer> make_mat73_writer() { return matlab::make_mat_writer(73); }

bool sniff_mat(const unsigned char *head, size_t n) { return matlab::looks_like_mat(head, n); }

}  // namespace qxe::formats
