// The QX schema: a small line-based text file that describes a text data file, fixed-format
// (fields by column) or delimited (fields by position), so that its values can be read back
// exactly. The syntax is documented in engine/formats/text/README.md ("Fixed-format text and the
// QX schema"); keep the two in step.
//
//   schema    := header { directive | variable } "end"          (blank and # lines anywhere)
//   header    := "qx-schema" 1
//   directive := "data" TEXT | "layout" (fixed | delimited) | "record-length" N
//              | "line-ending" (lf | crlf | none) | "encoding" TEXT | "missing" (none | extended | TEXT)
//              | "decimal-point" CHAR | "delimiter" (CHAR | tab) | "quote" (CHAR | none)
//              | "header-rows" N | "cases" N | "label" TEXT
//   variable  := "variable" NAME START WIDTH TYPE [DECIMALS] { "pattern" TEXT | "label" TEXT }
//   TYPE      := number | string | date | time | datetime
//   TEXT      := a word without blanks, or "quoted" with \" \\ \n \r \t \xHH escapes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

enum class SchemaLayout { kFixed, kDelimited };
enum class SchemaLineEnding { kLf, kCrLf, kNone };
enum class SchemaType { kNumber, kString, kDate, kTime, kDateTime };

struct SchemaVariable {
    std::string name;
    int64_t start = 1;       // fixed: first column (1-based); delimited: field number (1-based)
    int64_t width = 1;       // bytes
    SchemaType type = SchemaType::kNumber;
    int decimals = 0;
    std::string pattern;     // date, time and datetime variables; "" = the reading option's
    std::string label;
    int line = 0;            // where it was read (messages)
};

struct Schema {
    static constexpr int kVersion = 1;
    // Limits that keep a hostile or broken schema from asking for unbounded memory.
    static constexpr int64_t kMaxWidth = 1 << 20;           // bytes of one field
    static constexpr int64_t kMaxRecordLength = 64 << 20;   // bytes of one fixed record
    static constexpr size_t kMaxVariables = 1000000;
    static constexpr size_t kMaxLineLength = 1 << 20;
    static constexpr int kMaxDecimals = 30;

    std::string data_file;                 // as written: relative names are relative to the schema
    SchemaLayout layout = SchemaLayout::kFixed;
    int64_t record_length = 0;             // fixed; 0 = not given (the end of the last field)
    SchemaLineEnding line_ending = SchemaLineEnding::kLf;
    std::string encoding;                  // "" = not given
    bool has_missing = false;
    std::string missing;                   // option text: "none", "extended" or the text
    char decimal_point = 0;                // 0 = not given
    char delimiter = ',';
    char quote = '"';                      // 0 = none
    int64_t header_rows = 0;
    int64_t cases = -1;                    // -1 = not given
    std::string label;
    std::vector<SchemaVariable> vars;

    // The record length in effect: the given one, else the end of the last fixed field.
    int64_t effective_record_length() const;
};

// Where a schema text fails to parse and why.
struct SchemaError {
    int line = 0;
    std::string what;
};

// Parses schema text. On failure returns false with the line and what is wrong there.
bool parse_schema(std::string_view text, Schema &out, SchemaError &error);
// The same, with the failure as one message that starts with "line N: ".
bool parse_schema(std::string_view text, Schema &out, std::string &error);

// Writes a schema as text (LF line endings, UTF-8) that parse_schema reads back unchanged.
std::string format_schema(const Schema &schema);

// True when the bytes look like the start of a schema file (after an optional UTF-8 byte-order
// mark, blank lines and comments, the word "qx-schema").
bool looks_like_schema(const unsigned char *head, size_t n);

const char *schema_type_word(SchemaType t);

}  // namespace qxe
