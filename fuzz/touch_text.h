// Every byte of the texts a reader produced read and branched on, so that valgrind reports bytes
// that were never set: the sanitizer build cannot see inside the uninstrumented readstat library,
// whose texts reach the dictionary, the records and the error messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "engine/core/dictionary.h"

namespace qx_fuzz {

inline void touch(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char ch : text) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    if (hash == 0) std::fputc('.', stderr);
}

inline void touch_dictionary(const qxe::Dictionary &dict) {
    touch(dict.label);
    for (const qxe::Variable &v : dict.vars) {
        touch(v.name);
        touch(v.label);
        touch(v.format);
    }
    for (const qxe::LabelSet &set : dict.label_sets) {
        touch(set.name);
        for (const qxe::ValueLabel &vl : set.labels) {
            touch(vl.string_value);
            touch(vl.label);
        }
    }
}

}  // namespace qx_fuzz
