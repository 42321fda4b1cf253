// SAS display formats and names, shared by the SAS data set and SAS transport drivers.
//
// A SAS number is a date, a datetime or a time only by the format that displays it: DATE9. shows
// days since 1960, DATETIME20. seconds since 1960, TIME8. seconds since midnight.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "engine/formats/shared/readstat_source.h"

namespace qxe::sas {

// A format as SAS spells it: a name, then an optional width and '.' and optional decimals
// ("DATE9.", "COMMA12.2", "$CHAR20.", "BEST"). A '$' starts the name of a character format.
struct SasFormat {
    std::string name;   // upper case, with its '$' if any; "" for a bare "w.d"
    int width = 0;      // 0 when not given
    int decimals = 0;
};

SasFormat parse_sas_format(const std::string &text);

// How the numbers a format displays reach the engine: Days1960 for the date formats, Seconds1960
// for the datetime formats, TimeSeconds for the time formats, Number for anything else (and for
// character formats).
rstat::ColumnKind sas_format_kind(const std::string &format);

// The format written for an engine target type: DATE9., DATETIME20., TIME8., "$w." for strings,
// "w.d" for numbers with decimals, else BEST12. (wider when the width asks for it).
std::string sas_format_for(int target_type, int width, int decimals);

// A name SAS accepts: letters, digits and '_', not starting with a digit, at most max_len bytes
// (32 for version 7 on, 8 before). Each character outside that set becomes one '_'.
// Returns `name` unchanged when it already is one.
std::string sas_name(const std::string &name, size_t max_len);

// Hands out names SAS accepts that differ from each other in more than case (SAS does not tell
// "Age" from "AGE"): a clash gets a numbered suffix within the length limit.
class SasNameTable {
public:
    explicit SasNameTable(size_t max_len) : max_len_(max_len) {}
    // The name to use for `name`; remembered so that no later name repeats it.
    std::string add(const std::string &name);

private:
    size_t max_len_;
    std::set<std::string> used_;  // upper case
};

}  // namespace qxe::sas
