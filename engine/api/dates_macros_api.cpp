// QX_FormatIDate and sub_macro of the C interface.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_pattern.h"
#include "common/text_nocase.h"
#include "engine/api/api_support.h"
#include "engine/qxengn32.h"

using namespace qxe;

namespace {

const char *const kEnglishNames[40] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
    "December", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "Sunday",
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
    "Sat", "AM", "PM",
};

// Splits a specification (a path) into its folder without the trailing '/' and its base name
// without the extension.
void split_spec(const std::string &spec, std::string &path, std::string &name) {
    size_t slash = spec.find_last_of('/');
    std::string file = slash == std::string::npos ? spec : spec.substr(slash + 1);
    if (slash == std::string::npos) path.assign(1, '.');
    else if (slash == 0) path.assign(1, '/');
    else path = spec.substr(0, slash);
    size_t dot = file.find_last_of('.');
    name = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
}

}  // namespace

extern "C" {

QX_API int QX_FormatIDate(int env, double day_value, const char *pattern, char *buf, size_t size) {
    (void)env;
    if (buf == nullptr || size == 0) return QXR_BUFFER_TOO_SMALL;
    buf[0] = '\0';
    // Formatted into a buffer one byte larger than the caller's: a text that fills it was cut.
    const size_t room = std::min<size_t>(std::max<size_t>(size, 256), 1u << 20);
    std::vector<char> text(room + 1, '\0');
    int n = format_date_value(&day_value, pattern, const_cast<const char **>(kEnglishNames), 2, text.data(),
                              static_cast<int>(room));
    if (n < 0) return QXR_FAILED;
    if (static_cast<size_t>(n) >= room) return QXR_BUFFER_TOO_SMALL;
    text[static_cast<size_t>(n)] = '\0';
    return copy_out(text.data(), buf, size);
}

QX_API int sub_macro(const char *in_spec, const char *out_spec, char *text, size_t text_size) {
    if (text == nullptr || text_size == 0) return QXR_FAILED;
    std::string in = in_spec != nullptr ? in_spec : "";
    std::string out = out_spec != nullptr ? out_spec : "";
    std::string src(text, strnlen(text, text_size));
    std::string ipath, iname, opath, oname;
    split_spec(in, ipath, iname);
    split_spec(out, opath, oname);
    std::string result;
    bool missing_source = false;
    for (size_t i = 0; i < src.size();) {
        struct Macro {
            const char *word;
            const std::string *value;
            bool empty_spec;
        } macros[] = {
            {"%ipath%", &ipath, in.empty()},
            {"%iname%", &iname, in.empty()},
            {"%opath%", &opath, out.empty()},
            {"%oname%", &oname, out.empty()},
        };
        bool matched = false;
        if (src[i] == '%') {
            for (const auto &m : macros) {
                if (starts_with_nocase(std::string_view(src).substr(i), m.word)) {
                    if (m.empty_spec) missing_source = true;
                    else result.append(m.value->data(), m.value->size());
                    i += std::strlen(m.word);
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) result.push_back(src[i++]);
    }
    if (result.size() >= text_size) return QXR_BUFFER_TOO_SMALL;  // nothing changes
    std::memcpy(text, result.c_str(), result.size() + 1);
    return missing_source ? QXR_FAILED : 0;
}

}  // extern "C"
