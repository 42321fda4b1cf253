#include "engine/core/damaged_text.h"

#include "engine/core/transcoder.h"

namespace qxe {

bool repair_utf8(std::string &text) {
    size_t bad = find_invalid_utf8(text);
    if (bad == std::string_view::npos) return false;
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, bad);
    size_t i = bad;
    while (i < text.size()) {
        size_t rest = find_invalid_utf8(std::string_view(text).substr(i));
        if (rest == std::string_view::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, rest);
        out += kDamagedByteSubstitute;
        i += rest + 1;
    }
    text = std::move(out);
    return true;
}

namespace {

bool repair_name(std::string &name) {
    bool changed = repair_utf8(name);
    for (char &c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '_';
            changed = true;
        }
    }
    return changed;
}

}  // namespace

int repair_dictionary_texts(Dictionary &dict) {
    int repaired = 0;
    repaired += repair_utf8(dict.name);
    repaired += repair_utf8(dict.label);
    for (Variable &v : dict.vars) {
        repaired += repair_name(v.name);
        repaired += repair_utf8(v.label);
    }
    for (LabelSet &set : dict.label_sets) {
        repaired += repair_name(set.name);
        for (ValueLabel &l : set.labels) {
            repaired += repair_utf8(l.label);
            if (l.is_string) repaired += repair_utf8(l.string_value);
        }
    }
    return repaired;
}

}  // namespace qxe
