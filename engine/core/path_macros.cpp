// The path macros of file names in the settings.
#include "engine/core/path_macros.h"

#include <cstring>
#include <string_view>

#include "common/text_nocase.h"

namespace qxe {

void split_path(const std::string &path, std::string &folder, std::string &name) {
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos) folder = ".";
    else if (slash == 0) folder = "/";
    else folder = path.substr(0, slash);
    // Searched in the file name alone, so a dot in a folder does not count: "/data.v2/run" gives
    // "run".
    const size_t dot = file.find_last_of('.');
    // A leading dot starts no extension: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

bool expand_path_macros(const std::string &text, const std::string &input, const std::string &output,
                        std::string &out, std::string *missing) {
    std::string ipath, iname, opath, oname;
    split_path(input, ipath, iname);
    split_path(output, opath, oname);
    const struct {
        const char *word;
        const std::string *value;
        // Taken from the argument, not the value, because split_path gives "." as the folder of an
        // empty path.
        bool available;
    } macros[] = {
        {"%ipath%", &ipath, !input.empty()},
        {"%iname%", &iname, !input.empty()},
        {"%opath%", &opath, !output.empty()},
        {"%oname%", &oname, !output.empty()},
    };
    bool complete = true;
    // Emptied before `text` is read, so the two must be different strings.
    out.clear();
    for (size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '%') {
            for (const auto &m : macros) {
                if (!starts_with_nocase(std::string_view(text).substr(i), m.word)) continue;
                if (m.available) {
                    // Appended text is not scanned again, so a macro word inside a real folder
                    // name stays literal.
                    out += *m.value;
                } else if (complete) {
                    // Also marks the first missing macro as reported; the scan goes on and `out`
                    // still gets the rest.
                    complete = false;
                    if (missing != nullptr) *missing = m.word;
                }
                i += std::strlen(m.word);
                matched = true;
                break;
            }
        }
        // A '%' that starts no macro is copied like any other character.
        if (!matched) out += text[i++];
    }
    return complete;
}

}  // namespace qxe
