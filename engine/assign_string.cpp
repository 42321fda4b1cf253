// QX_AssignString: the engine's allocator for texts that programs and the engine hand back and forth.
#include "engine/qxengn32.h"

#include <cstdlib>
#include <cstring>

extern "C" int QX_AssignString(char **slot, const char *text, int free_old) {
    if (slot == nullptr) return QXR_FAILED;
    char *copy = nullptr;
    if (text != nullptr) {
        size_t n = std::strlen(text) + 1;
        copy = static_cast<char *>(std::malloc(n));
        if (copy == nullptr) return QXR_FAILED;
        std::memcpy(copy, text, n);
    }
    if (free_old) std::free(*slot);
    *slot = copy;
    return 0;
}
