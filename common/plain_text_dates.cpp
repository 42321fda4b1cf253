// Date texts of the plain-text utility module (see plain_text_utils.h).
#include "common/plain_text_utils.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/char_utf8.h"
#include "common/date_pattern.h"

namespace {

// The context's writing pattern for a variable type: date, time, or date-and-time for any
// other type.
const char *pattern_for_type(const dictionary_context *ctx, int type) {
    if (type == VARIABLE_TYPE_DATE) return ctx->dates.format_patterns[0];
    if (type == VARIABLE_TYPE_TIME) return ctx->dates.format_patterns[1];
    return ctx->dates.format_patterns[2];
}

// Changes only the pointer type; the formatter gets the context's own name table, not a copy.
const char **names_of(dictionary_context *ctx) {
    return const_cast<const char **>(ctx->dates.names.texts);
}

}  // namespace

// The month is 0 for January, as struct tm counts it, while the day starts at 1. The year loses
// its century, so 2005 gives 5. Any of the three pointers may be NULL, and nothing is stored on
// failure.
extern "C" int today_mdy(int *month, int *day, int *year) {
    const time_t now = std::time(nullptr);
    struct tm local;
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) return -1;
    if (month != nullptr) *month = local.tm_mon;
    if (day != nullptr) *day = local.tm_mday;
    if (year != nullptr) *year = local.tm_year % 100;
    return 0;
}

// Years count from 1900, so year 124, month 3, day 15 gives 1240315. On failure out keeps its old
// value.
extern "C" int day_value_to_cyymmdd(const double *value, double *out) {
    if (value == nullptr || out == nullptr) return -1;
    int month = 0, day = 0, year = 0;
    if (date_to_mdy(*value, &month, &day, &year) != 0) return -1;
    *out = year * 10000.0 + month * 100 + day;
    return 0;
}

// Every failure with a non-NULL out leaves the empty text. Month 3, day 5, year 124 gives "
// 3/05/2024" with four_digit_year set and " 3/05/24" otherwise, also when ctx is NULL.
extern "C" char *format_day_value_mdy(const dictionary_context *ctx, const double *value,
                                      char *out) {
    if (out == nullptr) return out;
    out[0] = '\0';
    int month = 0, day = 0, year = 0;
    if (value == nullptr || date_to_mdy(*value, &month, &day, &year) != 0) return out;
    char text[48];
    if (ctx != nullptr && ctx->four_digit_year != 0) {
        std::snprintf(text, sizeof text, "%2d/%02d/%04d", month, day, year + 1900);
    } else {
        // Two digits for every year, also outside 1900 to 2099.
        std::snprintf(text, sizeof text, "%2d/%02d/%02d", month, day, (year + 1900) % 100);
    }
    // copy_text_n fills the unused rest with zeros, so out must have room for all
    // DAY_VALUE_TEXT_SIZE bytes even when the date is short.
    return copy_text_n(out, text, DAY_VALUE_TEXT_SIZE - 1);
}

extern "C" char *format_day_value_yyyymmdd(const double *value, char *out) {
    if (out == nullptr) return out;
    out[0] = '\0';
    int month = 0, day = 0, year = 0;
    if (value == nullptr || date_to_mdy(*value, &month, &day, &year) != 0) return out;
    char text[48];
    std::snprintf(text, sizeof text, "%4d%02d%02d", year + 1900, month, day);
    return copy_text_n(out, text, DAY_VALUE_TEXT_SIZE - 1);
}

// Accepts exactly eight digits. A shorter text fails at its terminator, so nothing behind it is
// read. "20240305" is passed on as month 3, day 5, year 124; month and day get no range check
// here, and the result is that of date_from_mdy.
extern "C" int yyyymmdd_to_day_value(const char *text, double *out) {
    if (text == nullptr || out == nullptr) return -1;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        if (!is_ascii_digit(static_cast<unsigned char>(text[i]))) return -1;
        digits[i] = text[i] - '0';
    }
    if (text[8] != '\0') return -1;
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    return date_from_mdy(month, day, year - 1900, out);
}

extern "C" int format_variable_date_with(dictionary_context *ctx, variable_record *var,
                                         const double *value, char *out,
                                         const char *pattern) {
    // A date_width of at least 1 is needed even for the empty text written below.
    if (ctx == nullptr || var == nullptr || out == nullptr || var->date_width < 1) return -1;
    if (value == nullptr) {
        out[0] = '\0';
        return -1;
    }
    if (pattern == nullptr) pattern = pattern_for_type(ctx, var->type);
    // The formatter ends its text only when it stops short of its size, so it gets one byte
    // less than the variable's room and the text is ended here.
    const int size = var->date_width - 1;
    // With a date_width of 11 the formatter gets size 10, and a result of 10 puts the zero in
    // out[10], the last byte. Type codes 7, 8 and 9 are passed as 0, 1 and 2.
    const int n = format_date_value(value, pattern, names_of(ctx), var->type - 7, out, size);
    if (n >= 0 && n <= size) out[n] = '\0';
    return n;
}

extern "C" int format_variable_date(dictionary_context *ctx, variable_record *var,
                                    const double *value, char *out) {
    return format_variable_date_with(ctx, var, value, out, nullptr);
}

// Measures by formatting a reference date with the context's pattern for the type. The result
// includes the terminating zero: a text of 10 characters gives 11.
extern "C" int date_text_width(dictionary_context *ctx, int type) {
    if (ctx == nullptr) return -1;
    char text[255];
    const double reference = DATE_WIDTH_REFERENCE;
    const int n = format_date_value(&reference, pattern_for_type(ctx, type), names_of(ctx),
                                    type - 7, text, static_cast<int>(sizeof text) - 1);
    // The formatter was given one byte less than the array, so this byte ends a text that fills
    // its whole size before strlen reads it.
    text[sizeof text - 1] = '\0';
    if (n < 0) return -1;
    return static_cast<int>(std::strlen(text)) + 1;
}
