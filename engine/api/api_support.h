// Helpers shared by the files that implement the engine's C interface.
#pragma once

#include <cstring>
#include <string>

#include "engine/core/environment.h"
#include "engine/qxengn32.h"

namespace qxe {

// The environment behind a handle, or NULL (handle 0 and unknown handles).
inline Environment *env_of(int handle) { return EnvironmentRegistry::instance().find(handle); }

// Copies text into a caller's buffer of `size` bytes. A text that does not fit is never cut:
// the buffer becomes "" and the result is QXR_BUFFER_TOO_SMALL.
inline int copy_out(const std::string &text, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return QXR_BUFFER_TOO_SMALL;
    if (text.size() >= size) {
        buf[0] = '\0';
        return QXR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buf, text.data(), text.size() + 1);
    return 0;
}

// The type flags (QXV_*) the C interface gives for a variable of the given source type. Each is
// one flag: a labelled number is QXV_VALUE_LABEL; a labelled string or date keeps its own kind
// (as a number the engine would hold it otherwise, and a caller that builds a variable from it,
// as combine does, would lose the text or the date). A negative type (not determined) stays.
inline int public_var_type(int source_type) {
    if (source_type < 0) return source_type;
    const int kind = source_type & ~kVValueLabel;
    if ((source_type & kVValueLabel) != 0 && (kind == kVNumber || kind == 0)) return QXV_VALUE_LABEL;
    return kind == 0 ? QXV_NUMBER : kind;
}

// A text the engine hands out: valid until the next call that returns a text on that environment.
const char *hand_out(Environment *env, std::string text);

}  // namespace qxe
