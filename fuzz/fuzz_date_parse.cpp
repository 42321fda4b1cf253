// Fuzz target for the date pattern routines: parse_date_text, format_date_parts,
// format_date_value, parse_date_preset and format_date_preset.
//
// Input: PATTERN \0 TEXT. An input without a zero byte is all text, read with the default
// pattern. Besides the sanitizers' checks the target aborts when a result breaks an
// invariant: a parse that succeeds with a field out of range, a formatter that writes past
// its size or miscounts, a preset that does not read back what it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/date_pattern.h"
#include "common/day_number.h"

namespace {

const char *const kTexts[DATE_NAME_COUNT] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
    "Sep", "Oct", "Nov", "Dec", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
    "Friday", "Saturday", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "AM", "PM"};

date_names make_names(int pivot) {
    date_names n{};
    for (int i = 0; i < DATE_NAME_COUNT; ++i) n.texts[i] = const_cast<char *>(kTexts[i]);
    n.two_digit_year_pivot = pivot;
    return n;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// Formats with a heap buffer of exactly size + 1 bytes, so a write past it is caught.
void format_checked(int size, const char *pattern, const char **names, date_parts parts) {
    std::vector<char> out(static_cast<size_t>(size) + 1, '#');
    int n = format_date_parts(out.data(), size, pattern, names, &parts);
    check(n >= 0 && n <= size);
    if (n < size) check(std::strlen(out.data()) == static_cast<size_t>(n));
    check(out[static_cast<size_t>(size)] == '#' || n < size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *zero = std::memchr(data, 0, size);
    std::string pattern, text;
    bool has_pattern = zero != nullptr;
    if (has_pattern) {
        size_t split = static_cast<size_t>(static_cast<const uint8_t *>(zero) - data);
        pattern.assign(bytes, split);
        text.assign(bytes + split + 1, size - split - 1);
        text = text.c_str();  // up to a further zero byte
    } else {
        text.assign(bytes, size);
    }
    date_names names = make_names(size % 3 == 0 ? 30 : size % 3 == 1 ? 1930 : 2050);
    const char **list = const_cast<const char **>(names.texts);
    const char *pat = has_pattern ? pattern.c_str() : nullptr;

    // Parsing: a success gives fields in range and a valid date.
    date_parts parts;
    std::memset(&parts, 0x5a, sizeof parts);
    int rc = parse_date_text(&names, pat, text.c_str(), &parts);
    check(rc == 0 || rc == -1);
    if (rc == 0) {
        check(parts.month >= 0 && parts.month <= 11 && parts.year >= 1 && parts.year <= 9999);
        check(parts.hour >= 0 && parts.hour <= 23 && parts.minute >= 0 && parts.minute <= 59);
        check(parts.second >= 0 && parts.second <= 59);
        check(parts.millisecond >= 0 && parts.millisecond <= 999);
        check((parts.flags & ~3) == 0 && parts.leap == 0 && parts.yday == 0 && parts.wday == 0);
        date_parts dated = parts;
        dated.flags = DATE_PARTS_HAS_DATE | DATE_PARTS_HAS_TIME;
        double value = 0.0;
        check(date_parts_to_value(&dated, &value) == 0);
        date_parts back{};
        check(day_value_to_parts(&value, &back) == 0);
        check(back.year == parts.year && back.month == parts.month && back.mday == parts.mday &&
              back.hour == parts.hour && back.minute == parts.minute &&
              back.second == parts.second && back.millisecond == parts.millisecond);
    } else {
        date_parts cleared{};
        check(std::memcmp(&parts, &cleared, sizeof parts) == 0);
    }
    check(parse_date_text(nullptr, pat, text.c_str(), &parts) <= 0);

    // Formatting the parsed parts, and parts made of raw input bytes, by the pattern (or the
    // text as a pattern) into buffers of every small size.
    const char *format_pattern = has_pattern ? pattern.c_str() : text.c_str();
    date_parts raw{};
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    for (int room : {0, 1, 2, 7, 24, 100}) {
        format_checked(room, format_pattern, list, parts);
        format_checked(room, format_pattern, list, raw);
        format_checked(room, format_pattern, nullptr, raw);
    }

    // A day value of raw bytes (NaN, infinities and huge values included).
    double value = 0.0;
    if (size >= sizeof value) std::memcpy(&value, data + size - sizeof value, sizeof value);
    char out[65];
    int n = format_date_value(&value, pat, list, static_cast<int>(size % 4), out, 64);
    check(n >= -1 && n <= 64);
    if (n < 0) check(out[0] == '\0');

    // Presets: whatever reads as a day reads back from its own layout.
    for (int preset = 0; preset <= 8; ++preset) {
        int day = parse_date_preset(text.c_str(), preset);
        check(day == -1 || (day >= DAY_NUMBER_MIN && day <= DAY_NUMBER_MAX));
        if (day < 0) continue;
        char layout[DATE_PRESET_TEXT_SIZE];
        format_date_preset(layout, day, preset, list);
        check(parse_date_preset(layout, preset) == day);
    }

    int limit = static_cast<int>(size % 40) - 2;
    int cmp = compare_prefix_nocase(pattern.c_str(), text.c_str(), limit);
    check(cmp >= -1 && cmp <= 1);
    return 0;
}
