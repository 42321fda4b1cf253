// The engine's results: the public number each one becomes (the interface callers rely on), a
// sentence for each, and the one wording of read and write failures.
#include "engine/core/status.h"

#include <gtest/gtest.h>

#include <string>

namespace qxe {
namespace {

// The numbers themselves, not their names: they are what the programs have always been given.
TEST(Status, EachResultBecomesThePublicNumberCallersTellApart) {
    const struct {
        Error e;
        int result;
    } cases[] = {
        {Error::kNone, 0},
        {Error::kFailed, -1},
        {Error::kBadArgument, -1},
        {Error::kNotReady, -1},
        {Error::kNotFound, -1},
        {Error::kBadSetting, -1},
        {Error::kUnsuitable, -1},
        {Error::kUnknownVariable, -1},
        {Error::kNoAccess, -2},
        {Error::kRead, -2},
        {Error::kTypeRefused, -2},
        {Error::kWrite, -3},
        {Error::kInternal, -4},
        {Error::kOutOfMemory, -4},
        {Error::kNotSupported, -5},
        {Error::kDeclined, -6},
        {Error::kBadInput, -1},  // a general failure: -7 is the buffer's alone
        {Error::kBadValue, -3},
        {Error::kBufferTooSmall, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(error_message(c.e));
        EXPECT_EQ(qx_result(c.e), c.result);
        EXPECT_STRNE(error_message(c.e), "");
    }
    // A failure without a message of its own says its sentence.
    EXPECT_EQ(Status::error(Error::kOutOfMemory).message, "Out of memory");
    EXPECT_FALSE(Status::error(Error::kFailed, "x"));
    EXPECT_TRUE(Status::ok());
}

TEST(Status, FileFailuresNameTheFileThenThePosition) {
    const struct {
        FileAccess access;
        FilePosition at;
        const char *what;
        const char *message;
    } cases[] = {
        {FileAccess::kRead, FilePosition(), "", "Cannot read d/x.sav"},
        {FileAccess::kRead, FilePosition(), "no version record", "Cannot read d/x.sav: no version record"},
        {FileAccess::kRead, FilePosition::offset(4096), "a damaged number",
         "Cannot read d/x.sav near offset 4096: a damaged number"},
        {FileAccess::kRead, FilePosition::line(3), "a quoted field is not closed",
         "Cannot read d/x.sav, line 3: a quoted field is not closed"},
        {FileAccess::kWrite, FilePosition::record(12), "variable n: the value 1234 does not fit its width of 3",
         "Cannot write d/x.sav, record 12: variable n: the value 1234 does not fit its width of 3"},
    };
    for (const auto &c : cases) EXPECT_EQ(file_failure(c.access, "d/x.sav", c.at, c.what), c.message);
    const Status st = read_failure(Error::kBadInput, "d/x.sav", FilePosition::offset(7), "a damaged string");
    EXPECT_EQ(st.code, Error::kBadInput);
    EXPECT_EQ(st.message, "Cannot read d/x.sav near offset 7: a damaged string");
}

}  // namespace
}  // namespace qxe
