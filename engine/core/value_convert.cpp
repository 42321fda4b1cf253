#include "engine/core/value_convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/day_number.h"
#include "engine/core/day_values.h"
#include "engine/core/text_numbers.h"
#include "engine/options/option_ids.h"

namespace qxe {

bool parse_number_text(std::string_view text, char decimal_point, char thousands, double &out) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) return false;
    char buf[128];
    size_t n = 0;
    bool digits = false;
    for (size_t i = b; i < e; ++i) {
        char c = text[i];
        if (thousands != 0 && c == thousands && c != decimal_point) continue;
        if (c == decimal_point) c = '.';
        else if (c == '.' && decimal_point != '.') return false;
        if (c >= '0' && c <= '9') digits = true;
        if (n + 1 >= sizeof buf) return false;
        buf[n++] = c;
    }
    if (!digits) return false;
    const char *first = buf;
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, buf + n, out);
    return ec == std::errc() && ptr == buf + n && std::isfinite(out);
}

namespace {

bool read_int(std::string_view s, size_t &i, int ndigits_min, int ndigits_max, int &v) {
    int count = 0;
    v = 0;
    while (i < s.size() && count < ndigits_max && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++count;
    }
    return count >= ndigits_min;
}

bool parse_time_part(std::string_view s, size_t &i, double &fraction) {
    int h, m, sec = 0;
    double frac_sec = 0.0;
    if (!read_int(s, i, 1, 2, h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!read_int(s, i, 2, 2, m)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!read_int(s, i, 2, 2, sec)) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            double scale = 0.1;
            size_t start = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                frac_sec += (s[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == start) return false;
        }
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    fraction = (h * 3600.0 + m * 60.0 + sec + frac_sec) / 86400.0;
    return true;
}

bool parse_date_part(std::string_view s, size_t &i, double &day) {
    int y, mo, d;
    if (!read_int(s, i, 4, 4, y) || i >= s.size() || (s[i] != '-' && s[i] != '/')) return false;
    char sep = s[i++];
    if (!read_int(s, i, 1, 2, mo) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!read_int(s, i, 1, 2, d)) return false;
    double v;
    if (date_from_mdy(mo, d, y - 1900, &v) != 0) return false;
    day = v;
    return true;
}

}  // namespace

bool parse_iso_day_value(std::string_view text, int target_type, double &out) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string_view s = text.substr(b, e - b);
    size_t i = 0;
    if (target_type == kTTime) {
        double f;
        if (!parse_time_part(s, i, f) || i != s.size()) return false;
        out = f;
        return true;
    }
    double day;
    if (!parse_date_part(s, i, day)) return false;
    if (i == s.size()) {
        out = day;
        return true;
    }
    if (target_type != kTDateTime || (s[i] != 'T' && s[i] != ' ')) return false;
    ++i;
    double f;
    if (!parse_time_part(s, i, f) || i != s.size()) return false;
    out = day >= 0 ? day + f : day - f;
    return true;
}

std::string format_number_text(double v, int digits) {
    char buf[kNumberTextSize];
    size_t n = format_number_exact(v, digits, buf, sizeof buf);
    return std::string(buf, n);
}

namespace {

// n as at least `width` digits (a '-' first when negative).
char *put_padded(char *p, int n, int width) {
    if (n < 0) {
        *p++ = '-';
        n = -n;
        if (width > 1) --width;  // the sign counts towards the width, as with printf
    }
    char digits[12];
    char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    for (int k = static_cast<int>(end - digits); k < width; ++k) *p++ = '0';
    std::memcpy(p, digits, static_cast<size_t>(end - digits));
    return p + (end - digits);
}

}  // namespace

size_t format_iso_day_text(double v, int target_type, char *out) {
    double whole = day_of(v);
    double frac = time_of_day(v);
    long long ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        whole += 1;
    }
    int month = 0, day = 0, year = 0;
    const bool date_ok = date_to_mdy(whole, &month, &day, &year) == 0;
    if (target_type != kTTime && !date_ok) return format_number_exact(v, 15, out, kIsoDayTextSize);
    char *p = out;
    if (target_type != kTTime) {
        p = put_padded(p, year + 1900, 4);
        *p++ = '-';
        p = put_padded(p, month, 2);
        *p++ = '-';
        p = put_padded(p, day, 2);
        if (target_type == kTDate) return static_cast<size_t>(p - out);
        *p++ = ' ';
    }
    const int milli = static_cast<int>(ms % 1000);
    p = put_padded(p, static_cast<int>(ms / 3600000), 2);
    *p++ = ':';
    p = put_padded(p, static_cast<int>(ms / 60000 % 60), 2);
    *p++ = ':';
    p = put_padded(p, static_cast<int>(ms / 1000 % 60), 2);
    if (milli != 0) {
        *p++ = '.';
        p = put_padded(p, milli, 3);
    }
    return static_cast<size_t>(p - out);
}

std::string format_iso_day_value(double v, int target_type) {
    char buf[kIsoDayTextSize];
    return std::string(buf, format_iso_day_text(v, target_type, buf));
}

bool convert_kind(const RecordBatch &src, const Cell &cell, const Variable &in_var, const Variable &out_var,
                  RecordBatch &dst, size_t row, size_t col, const OptionSource &options, std::string &error) {
    bool out_string = is_string_type(out_var.target_type);
    if (out_string) {
        int kind = (in_var.source_type & kVDate) ? kTDate
                   : (in_var.source_type & kVTime) ? kTTime
                   : (in_var.source_type & kVDateTime) ? kTDateTime : -1;
        char text[kIsoDayTextSize + kNumberTextSize];
        const size_t n = kind >= 0 ? format_iso_day_text(cell.number, kind, text)
                                   : format_number_exact(cell.number, 15, text, sizeof text);
        dst.set_string(row, col, std::string_view(text, n));
        return true;
    }
    std::string_view text = src.string(cell);
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\t') blank = false;
    if (blank) {
        dst.set_missing(row, col);
        return true;
    }
    double v;
    if (is_date_kind(out_var.target_type)) {
        if (parse_iso_day_value(text, out_var.target_type, v)) {
            dst.set_number(row, col, v);
            return true;
        }
        error = "Value \"" + std::string(text.substr(0, 64)) + "\" of variable " + out_var.name +
                " is not a valid date or time";
        return false;
    }
    int dp = options.value(kOptDecimalPoint);
    int ts = options.value(kOptThousandsSep);
    if (parse_number_text(text, dp > 0 ? static_cast<char>(dp) : '.', ts > 0 ? static_cast<char>(ts) : 0, v)) {
        dst.set_number(row, col, v);
        return true;
    }
    error = "Value \"" + std::string(text.substr(0, 64)) + "\" of variable " + out_var.name + " is not a number";
    return false;
}

}  // namespace qxe
