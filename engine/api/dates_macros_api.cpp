// QX_FormatIDate and sub_macro of the C interface.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_pattern.h"
#include "common/text_nocase.h"
#include "engine/api/api_support.h"
#include "engine/core/path_macros.h"
#include "engine/qxengn32.h"

using namespace qxe;

namespace {

const char *const kEnglishNames[40] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
    "December", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "Sunday",
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
    "Sat", "AM", "PM",
};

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
    std::string result;
    const bool complete = expand_path_macros(src, in, out, result);
    if (result.size() >= text_size) return QXR_BUFFER_TOO_SMALL;  // nothing changes
    std::memcpy(text, result.c_str(), result.size() + 1);
    return complete ? 0 : QXR_FAILED;
}

}  // extern "C"
