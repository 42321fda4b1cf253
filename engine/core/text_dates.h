// Dates, times and date-times as text: by the user's %-patterns (the date options) or ISO 8601,
// with English month and weekday names. Text formats read and write them so, and the core hands
// dates out as text the same way.
//
// The per-value functions work on caller-supplied buffers and allocate nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/date_pattern.h"
#include "engine/core/driver.h"

namespace qxe {

// The names block with the English month and weekday names, AM and PM, and the pivot 1930.
const date_names &english_date_names();

// Reads `text` by `pattern` into parts (parse_date_text on a terminated copy). False when the
// text does not match, is empty, holds a NUL or is longer than 511 bytes.
bool parse_date_parts(const date_names &names, const char *pattern, std::string_view text, date_parts &parts);

// The day value of parts as read: the date's day number (when the parts hold a date) plus the
// exact time of day (when they hold a time), the nearest double to what the text says. Unlike
// date_parts_to_value no guard against truncation is added, so that a value written and read
// back is the value written. False when the date is not valid or the time lies outside a day.
bool day_value_of_parts(const date_parts &parts, double &out);

// Dates, times and date-times as text by %-patterns: the reading patterns of records 8-10, the
// writing patterns of records 12-14, English month and weekday names and the two-digit-year
// pivot of record 24. An empty writing pattern (the option set to none) writes ISO 8601:
// 2020-03-05, 14:07:09 and 2020-03-05 14:07:09, with ".mmm" when there are milliseconds.
// Load once per open; the object is then read-only.
class TextDates {
public:
    TextDates();
    void load(const OptionSource *options);

    // The pattern a target type is written / read with (kTDate, kTTime, kTDateTime).
    const std::string &write_pattern(int target_type) const;
    const std::string &read_pattern(int target_type) const;
    // The reading pattern of the ISO 8601 texts of a target type.
    static const char *iso_read_pattern(int target_type);

    // Writes day value v by `pattern` (NULL: the writing pattern of target_type; "": ISO 8601).
    // Returns the length, or -1 when v is no valid day value or the text does not fit `size`.
    // The parts of v go to *parts when it is not NULL.
    int format(double v, int target_type, const char *pattern, char *out, size_t size,
               date_parts *parts = nullptr) const;

    // Reads `text` by `pattern` (NULL: the reading pattern of target_type) into a day value: the
    // date's day number (when the text gives a date) plus the exact time of day (when it gives a
    // time). False when the text does not match.
    bool parse(std::string_view text, int target_type, const char *pattern, double &out) const;

    // The widest text `pattern` can produce (month and weekday names included), for fields that
    // must hold any value of the variable.
    int max_width(int target_type, const char *pattern) const;

    // What a writing pattern shows of a value of target_type (kShows* bits), and whether writing
    // v with a pattern that shows only `shown` drops part of it (the time of a date-time written
    // with a date pattern, seconds or milliseconds the pattern leaves out). Writers warn once per
    // variable when it does.
    enum : unsigned { kShowsDate = 1, kShowsHours = 2, kShowsMinutes = 4, kShowsSeconds = 8, kShowsMillis = 16,
                      kShowsAll = 31 };
    static unsigned pattern_detail(int target_type, const char *pattern);
    static bool loses_detail(double v, unsigned shown);

    // The reading pattern that reads the texts of a writing pattern, "" when there is none
    // (directives that cannot be read back, such as %j or %w). Whether it reads them back
    // exactly, round_trips tells: it writes and reads a set of dates far apart (two-digit years
    // fail it).
    static std::string reading_pattern_for(const std::string &write_pattern);
    bool round_trips(int target_type, const std::string &write_pattern, const std::string &read_pattern) const;

    const date_names &names() const { return names_; }

private:
    std::string read_[3], write_[3];
    date_names names_{};
};

}  // namespace qxe
