// The sentences of the engine's results, their public numbers, and the wording of file failures.
#include "engine/core/status.h"

#include <iterator>

#include "engine/qxcodes.h"

namespace qxe {

namespace {

struct ErrorInfo {
    const char *sentence;
    int result;  // QXR_*
};

// ORDER Error
constexpr ErrorInfo kErrors[] = {
    {"No error", QXR_OK},
    {"The call failed", QXR_FAILED},
    {"An argument of the call is not valid", QXR_FAILED},
    {"The call needs a step that has not been taken yet", QXR_FAILED},
    {"No such file, member or page", QXR_FAILED},
    {"A setting does not suit the format or the file", QXR_FAILED},
    {"The output's variables cannot be written in this format", QXR_FAILED},
    {"No variable has that name", QXR_UNKNOWN_VARIABLE},
    {"Cannot obtain read access to the input", QXR_NO_READ_ACCESS},
    {"The input cannot be read", QXR_READ_ERROR},
    {"The type of the variable cannot be changed so", QXR_TYPE_REFUSED},
    {"The output cannot be written", QXR_WRITE_ERROR},
    {"Internal error", QXR_INTERNAL_ERROR},
    {"Out of memory", QXR_INTERNAL_ERROR},
    {"Not supported", QXR_NOT_SUPPORTED},
    {"The file exists and was not overwritten", QXR_DECLINED},
    {"The input is damaged or is not of its format", QXR_FAILED},
    // A value the output cannot hold ends the transfer as a write error: writers meet values
    // only while they write, never while they open.
    {"A value cannot be written in the output's format", QXR_WRITE_ERROR},
    {"The text does not fit the buffer", QXR_BUFFER_TOO_SMALL},
};
static_assert(std::size(kErrors) == static_cast<size_t>(Error::kBufferTooSmall) + 1,
              "one entry per Error, in its order");

const ErrorInfo &info_of(Error e) {
    const auto i = static_cast<size_t>(e);
    return i < std::size(kErrors) ? kErrors[i] : kErrors[static_cast<size_t>(Error::kInternal)];
}

}  // namespace

const char *error_message(Error e) { return info_of(e).sentence; }

int qx_result(Error e) { return info_of(e).result; }

std::string FilePosition::text() const {
    switch (kind_) {
    case Kind::kOffset: return " near offset " + std::to_string(value_);
    case Kind::kLine: return ", line " + std::to_string(value_);
    case Kind::kRecord: return ", record " + std::to_string(value_);
    case Kind::kNone: break;
    }
    return {};
}

std::string file_failure(FileAccess access, const std::string &file, FilePosition at, std::string_view what) {
    std::string text = access == FileAccess::kRead ? "Cannot read " : "Cannot write ";
    text += file;
    text += at.text();
    if (!what.empty()) {
        text += ": ";
        text += what;
    }
    return text;
}

}  // namespace qxe
