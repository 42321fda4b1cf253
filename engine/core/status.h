// The engine's one vocabulary of results: what went wrong, named once, with one sentence each,
// and the public result (QXR_*) each one becomes when a QX_ call returns it.
//
// Drivers and the core say why they failed with a Status: a result and a message for the user.
// The message carries the detail (which file, where in it, which variable); the sentence of the
// result stands in only where there is no detail. Failures of reading and writing a file are
// worded by one function, file_failure, so that every format names the file and the position
// the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxe {

// ORDER Error: the table in status.cpp follows this order.
enum class Error : int {
    kNone = 0,
    kFailed,           // a call's general failure, for a failure it passes on from deeper down
    kBadArgument,      // an argument of the call (index, code, name, buffer) is not valid
    kNotReady,         // a step the call needs has not been taken (no input, no dictionary ...)
    kNotFound,         // no such file, member, page or formats file
    kBadSetting,       // a setting or option value does not suit the format or the file
    kUnsuitable,       // the output's variables cannot be written in the format as they are
    kUnknownVariable,  // no variable by that name
    kNoAccess,         // the input cannot be opened or read at all
    kRead,             // reading the input failed part-way (an I/O error)
    kTypeRefused,      // the variable's type cannot be changed so
    kWrite,            // writing the output failed
    kInternal,         // the engine reached a state it should not have
    kOutOfMemory,
    kNotSupported,     // the format, version or feature is not supported here
    kDeclined,         // the user declined to overwrite an existing file
    kBadInput,         // the input is damaged or not of its format
    kBadValue,         // a value cannot be written in the output's format
    kBufferTooSmall,   // a text does not fit the caller's buffer (nothing is cut)
};

// The sentence of a result, for a message that has no detail of its own.
const char *error_message(Error e);

// The public result (QXR_*, engine/qxcodes.h) that a QX_ call returns for e. Several results
// share one public number; which numbers a call returns is the interface and never changes.
int qx_result(Error e);

// Result of a driver or core call: ok, or a result and a message for the user.
struct Status {
    Error code = Error::kNone;
    std::string message;

    static Status ok() { return {}; }
    static Status error(Error e, std::string m) { return Status{e, std::move(m)}; }
    static Status error(Error e) { return Status{e, error_message(e)}; }
    explicit operator bool() const { return code == Error::kNone; }
};

// What a reading function that returns a count of records, lines or bytes returns on a failure
// (its Status or error text says why); 0 there is the end of the data.
inline constexpr int kReadFailed = -1;

// Where in a file a failure was found: a byte offset, a line of a text file, a record of a file
// whose records are not lines, or not known.
class FilePosition {
public:
    FilePosition() = default;
    static FilePosition offset(int64_t byte) { return FilePosition(Kind::kOffset, byte); }
    static FilePosition line(int64_t number) { return FilePosition(Kind::kLine, number); }
    static FilePosition record(int64_t number) { return FilePosition(Kind::kRecord, number); }
    // " near offset N", ", line N", ", record N", or "".
    std::string text() const;

private:
    enum class Kind { kNone, kOffset, kLine, kRecord };
    FilePosition(Kind kind, int64_t value) : kind_(kind), value_(value) {}
    Kind kind_ = Kind::kNone;
    int64_t value_ = 0;
};

enum class FileAccess { kRead, kWrite };

// The message of a failure to read or write `file`: "Cannot read FILE[ position][: what]".
std::string file_failure(FileAccess access, const std::string &file, FilePosition at, std::string_view what);

inline Status read_failure(Error e, const std::string &file, FilePosition at, std::string_view what) {
    return Status::error(e, file_failure(FileAccess::kRead, file, at, what));
}
inline Status read_failure(Error e, const std::string &file, std::string_view what = {}) {
    return read_failure(e, file, FilePosition(), what);
}
inline Status write_failure(Error e, const std::string &file, FilePosition at, std::string_view what) {
    return Status::error(e, file_failure(FileAccess::kWrite, file, at, what));
}
inline Status write_failure(Error e, const std::string &file, std::string_view what = {}) {
    return write_failure(e, file, FilePosition(), what);
}

}  // namespace qxe
