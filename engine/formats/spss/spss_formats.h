// What SPSS files (system and portable) share: print formats, the kinds of values they show, the
// rule for variable names, and the code pages system files declare.
#pragma once

#include <set>
#include <string>

#include "engine/core/dictionary.h"
#include "engine/formats/shared/readstat_source.h"

namespace qxe::spss {

// A print format such as "F8.2", "A20" or "DATETIME20": its type word, width and decimals.
struct PrintFormat {
    std::string type;  // upper case: "F", "A", "DATE", "COMMA", ...
    int width = 0;     // 0 when the format names none
    int decimals = 0;
};

// Parses a print format; false when `text` is not one (an empty text, an unknown type word).
bool parse_print_format(const std::string &text, PrintFormat &out);

// The kind of the values a numeric format shows: dates and datetimes are seconds since
// 14 October 1582, times and durations seconds; every other format (WKDAY and MONTH included,
// which show plain numbers 1-7 and 1-12) shows a plain number.
rstat::ColumnKind format_kind(const std::string &type);

// Applies a numeric variable's print format: width and decimals, and for dates, datetimes and
// times the source and target types. Returns the column kind the values are read with.
rstat::ColumnKind classify_variable(Variable &v);

// The print format to write for an output variable: "A<width>" for strings, DATE11, DATETIME20
// and TIME8 for dates, datetimes and times, the variable's own SPSS number format when it has
// one, else F<width>.<decimals>. `string_width` is the width the file gives a string variable.
std::string print_format_for(const Variable &v, int string_width);

// The kind in which the values of an output variable are stored (dates as SPSS seconds).
rstat::ColumnKind output_kind(const Variable &v);

// A name SPSS accepts: at most `limit` bytes (64 in system files, 8 in portable files), starting
// with a letter or '@', then letters, digits and . _ $ # @, not ending in '.', not a reserved word
// (ALL AND BY EQ GE GT LE LT NE NOT OR TO WITH). Bytes of UTF-8 sequences count as letters; the
// name is cut on a character boundary. `upper` makes ASCII letters upper case (portable files).
// Returns `name` unchanged when it already is one.
std::string spss_name(const std::string &name, size_t limit = 64, bool upper = false);

// Makes names unique as SPSS compares them (ignoring the case of ASCII letters), adding _1, _2, ...
// within the byte limit.
class UniqueNames {
public:
    explicit UniqueNames(size_t limit = 64) : limit_(limit) {}
    std::string take(const std::string &name);

private:
    size_t limit_;
    std::set<std::string> used_;  // upper-cased
};

// The code page a system file declares for a character set (65001 for UTF-8, and for "system"
// or no name); 0 for a set that has no code page.
int spss_code_page(const std::string &charset);

}  // namespace qxe::spss

// What portable files add: their names and the numeric codes of the print format types.
namespace qxe::por {

// A name a portable file holds: an SPSS name (spss_name) of at most 8 bytes, upper case, with
// '_' for each character beyond ASCII and for '#' (which PSPP reads as '$'). Returns `name`
// unchanged when it already is one.
std::string por_name(const std::string &name);

// SPSS print format type codes and their words ("F", "DATE", ...): the word of a code ("" when
// unknown) and the code of a word (0 when unknown).
std::string format_word(int type);
int format_type(const std::string &word);

}  // namespace qxe::por
