// Dates in workbooks: serial numbers and the number formats that make a number a date.
#include <cctype>
#include <cmath>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

// The 1900 system counts 1 January 1900 as 1 and holds a 29 February 1900 that never was
// (serial 60), so serials from 61 on are the engine's day values as they are, and the serials
// 1-60 lie one day short. Serials below 1 are times of day, or (as other programs write them)
// days before 1900 counted back from 30 December 1899. The 1904 system counts from 1 January
// 1904, day value 1462.
double day_value_of_serial(double serial, bool date1904) {
    if (date1904) return serial + 1462.0;
    if (serial >= 1.0 && serial < 61.0) return serial + 1.0;
    return serial;
}

double serial_of_day_value(double day) {
    if (day >= 2.0 && day < 61.0) return day - 1.0;
    return day;
}

DateStyle date_style_of_builtin_format(int id) {
    if ((id >= 14 && id <= 17) || id == 27 || id == 30 || id == 31 || id == 34 || id == 35 || id == 36 ||
        (id >= 50 && id <= 58 && id != 55 && id != 56))
        return DateStyle::kDate;
    if ((id >= 18 && id <= 21) || id == 45 || id == 46 || id == 47 || id == 32 || id == 33 || id == 55 || id == 56)
        return DateStyle::kTime;
    if (id == 22) return DateStyle::kDateTime;
    return DateStyle::kNone;
}

// Letters outside quoted text, escaped characters and brackets decide: d and y make a date, h and
// s a time; m is a month or a minute and decides nothing alone. "[h]" and the other elapsed-time
// brackets make a time; "[Red]", "[$-409]" and conditions are skipped. "General" is no date.
DateStyle date_style_of_format_code(std::string_view code) {
    // Only the first section (positive numbers) counts.
    bool date = false, time = false, in_quote = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (in_quote) {
            if (c == '"') in_quote = false;
            continue;
        }
        switch (c) {
        case '"': in_quote = true; continue;
        case '\\': ++i; continue;
        case '_': case '*': ++i; continue;  // padding and fill take the next character
        case ';': i = code.size(); continue;
        case '[': {
            const size_t end = code.find(']', i);
            if (end == std::string_view::npos) return DateStyle::kNone;
            std::string_view inner = code.substr(i + 1, end - i - 1);
            if (!inner.empty()) {
                const char f = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
                if ((f == 'h' || f == 'm' || f == 's') &&
                    inner.find_first_not_of(std::string_view(&inner[0], 1)) == std::string_view::npos)
                    time = true;
            }
            i = end;
            continue;
        }
        default: break;
        }
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == 'g' && code.size() - i >= 7) {
            std::string_view rest = code.substr(i, 7);
            bool general = true;
            for (size_t k = 0; k < 7; ++k)
                if (std::tolower(static_cast<unsigned char>(rest[k])) != "general"[k]) general = false;
            if (general) {
                i += 6;
                continue;
            }
        }
        if (l == 'd' || l == 'y') date = true;
        if (l == 'h' || l == 's') time = true;
        if (l == 'a' && code.substr(i).size() >= 5 &&
            (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm"))
            time = true, i += 4;
    }
    if (date && time) return DateStyle::kDateTime;
    if (date) return DateStyle::kDate;
    if (time) return DateStyle::kTime;
    return DateStyle::kNone;
}

}  // namespace qxe::sheet
