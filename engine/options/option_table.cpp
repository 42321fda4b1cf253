// The engine's option table: 117 records, one table for the whole process.
//
// A record's name is its `set` word in the console program and its settings key in the windowed
// program, so names never change once given. Each record carries exactly one kind bit (hidden
// records also OPT_HIDDEN); the group word is the group 0-8, plus 0x100 for records the windowed
// program never stores. The table is filled when the library loads and is never freed or reset,
// not even by the engine's shutdown: the windowed program saves the records after it.
#include <cstdlib>
#include <cstring>

#include "engine/options/option_values.h"
#include "engine/qxengn32.h"

namespace qxe {

namespace {

// Builds the live option records from a compile-time table of definitions and hands them out by
// number. Each definition row is checked by the compiler, then turned into the record with the
// same index: its default text goes through the parsing rules for its kind, and the result lands
// in the record's value or text. Library load triggers the one fill, and any earlier call to the
// accessor triggers it sooner. Callers then share the writable records, while an option's kind and
// keyword list are answered from the constant rows, so changes to a record do not affect those
// answers.
struct OptionDef {
    // The texts in a row are string literals. fill_records copies only their pointers into the
    // record's name, default_text and description, so these stay valid while the library is loaded
    // and must not be passed to free().
    const char *name;
    // NULL and "" are kept apart: the pointer is copied to the record as it is, so code reading a
    // record's default_text must allow for NULL. Only the two string records 57 and 58 use it.
    const char *default_text;  // NULL: no default (the empty value)
    const char *description;
    // The kind bit decides which parser reads default_text and whether the record's text is used
    // at all. OPT_HIDDEN is a modifier on top of it and has to be masked off before the kind is
    // compared.
    uint32_t flags;            // kind bit, plus OPT_HIDDEN
    uint32_t group;
    // Must be non-NULL for the two keyword kinds and NULL for the others; one_kind_each enforces
    // this. The order of the words matters, because a keyword's position in the list is the number
    // stored as the record's value.
    const char *keywords;      // keyword kinds: the list the record holds in `text`
};

// Group words: 0 general, 1 date, 2 SAS, 3 ASCII, 4 worksheet, 5 ODBC, 6 XML, 7 format-specific,
// 8 encoding. The date group's word is exactly 1: command files quote those values and keep
// their letter case.
constexpr OptionDef kDefs[kOptionCount] = {
    /*   0 */ {"out-version", "", "Version or variant of the output format",
               OPT_STRING, 0x107, nullptr},
    /*   1 */ {"reserved-1", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*   2 */ {"sample-seed", "AutoGenerate", "Seed for sampling functions",
               OPT_STRING, 0, nullptr},
    /*   3 */ {"read-sas-formats", "N", "Read SAS value labels (formats) for SAS inputs",
               OPT_YES_NO, 2, nullptr},
    /*   4 */ {"sas-formats-file", "", "SAS formats file",
               OPT_STRING, 2, nullptr},
    /*   5 */ {"write-proc-format", "N", "Write a Proc Format program",
               OPT_YES_NO, 2, nullptr},
    /*   6 */ {"proc-format-file", "%opath%/%oname%.sas", "Proc Format program file name",
               OPT_STRING, 2, nullptr},
    /*   7 */ {"user-missing", "all", "User-missing values: all, first or none",
               OPT_KEYWORD, 0, "all,first,none"},
    /*   8 */ {"date-format-rd", "%m[/][.]%d[/][,]%y", "Date (reading pattern)",
               OPT_STRING, 1, nullptr},
    /*   9 */ {"time-format-rd", "%H:%M[:%S[.%N]][%p][[(]%3c[)]]", "Time (reading pattern)",
               OPT_STRING, 1, nullptr},
    /*  10 */ {"datetime-format-rd", "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]",
               "Date/Time (reading pattern)",
               OPT_STRING, 1, nullptr},
    /*  11 */ {"scan-format-rd", "[%m[/][.]%d[/][,]%y] [%H:%M[:%S[.%N]][%p][[(]%3c[)]]]",
               "Scan (pattern that recognises dates in text)",
               OPT_STRING, 1, nullptr},
    /*  12 */ {"date-format-wr", "%x", "Date (writing pattern)",
               OPT_STRING, 1, nullptr},
    /*  13 */ {"time-format-wr", "%0H:%0M:%0S", "Time (writing pattern)",
               OPT_STRING, 1, nullptr},
    /*  14 */ {"datetime-format-wr", "%0m/%0d/%Y %0H:%0M:%0S", "Date/Time (writing pattern)",
               OPT_STRING, 1, nullptr},
    /*  15 */ {"delimiter-rd", "autosense", "Delimiter (reading text)",
               OPT_KEYWORD_OR_CHAR, 3, "autosense,comma,tab,space,semicolon,vertbar"},
    /*  16 */ {"var-names-rd", "autosense", "Variable names (reading text)",
               OPT_KEYWORD, 3, "autosense,first-row,make-up"},
    /*  17 */ {"missing-value-rd", ".", "Numeric missing value (reading text)",
               OPT_STRING, 3, nullptr},
    /*  18 */ {"quote-char-rd", "\"", "String quote character (reading text)",
               OPT_CHARACTER, 3, nullptr},
    /*  19 */ {"reserved-19", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  20 */ {"reserved-20", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  21 */ {"max-lines-rd", "0", "Max. lines to examine (reading text)",
               OPT_INTEGER, 3, nullptr},
    /*  22 */ {"decimal-point", ".", "Decimal point (reading text)",
               OPT_CHARACTER, 3, nullptr},
    /*  23 */ {"thousands-sep", "none", "Thousands separator (reading text)",
               OPT_CHARACTER, 3, nullptr},
    /*  24 */ {"century-changeover", "1930", "Century changeover year",
               OPT_INTEGER, 1, nullptr},
    /*  25 */ {"delimiter-wr", "comma", "Delimiter (writing text)",
               OPT_KEYWORD_OR_CHAR, 3, "comma,tab,space,semicolon,vertbar"},
    /*  26 */ {"quote-char-wr", "\"", "String quote character (writing text)",
               OPT_CHARACTER, 3, nullptr},
    /*  27 */ {"missing-value-wr", "none", "Numeric missing value (writing text)",
               OPT_STRING, 3, nullptr},
    /*  28 */ {"var-names-wr", "Y", "Write variable names in first row",
               OPT_YES_NO, 3, nullptr},
    /*  29 */ {"drop-keep", "0", "Lifetime of keep/drop lists: 0 batch, 1 one copy, 2 until replaced",
               OPT_INTEGER, 0, nullptr},
    /*  30 */ {"wks-blank-rows", "skip", "Blank rows (worksheets)",
               OPT_KEYWORD, 4, "stop,skip,retain"},
    /*  31 */ {"new-var-names", "N", "Write new, numeric variable names (Vn)",
               OPT_YES_NO, 0, nullptr},
    /*  32 */ {"wks-names-row", "autosense", "Field name row (worksheets)",
               OPT_STRING, 4, nullptr},
    /*  33 */ {"wks-range", "autosense", "Data range (worksheets)",
               OPT_STRING, 4, nullptr},
    /*  34 */ {"no-full-paths", "Y", "Do not write complete paths in generated programs",
               OPT_YES_NO, 3, nullptr},
    /*  35 */ {"reserved-35", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  36 */ {"reserved-36", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  37 */ {"reserved-37", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  38 */ {"line-endings", "unix", "Line endings (writing text)",
               OPT_KEYWORD, 3, "crlf,win,unix"},
    /*  39 */ {"reserved-39", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  40 */ {"reserved-40", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  41 */ {"reserved-41", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  42 */ {"odbc-append", "N", "Append to Access and ODBC tables",
               OPT_YES_NO, 5, nullptr},
    /*  43 */ {"reserved-43", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  44 */ {"reserved-44", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  45 */ {"auto-optimize", "Y", "Automatically optimize target types",
               OPT_YES_NO, 0, nullptr},
    /*  46 */ {"reserved-46", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  47 */ {"combine-blanks", "spaces", "Combine adjacent blanks (reading text)",
               OPT_KEYWORD, 3, "off,spaces,spaces-tabs"},
    /*  48 */ {"message-level", "info", "Message level: errors, info or verbose",
               OPT_KEYWORD, 0, "errors,info,verbose"},
    /*  49 */ {"ignore-fmt-missing", "N", "Continue if the format file is not found",
               OPT_YES_NO, 2, nullptr},
    /*  50 */ {"ignore-fmt-errors", "N", "Continue if there is an error processing formats",
               OPT_YES_NO, 2, nullptr},
    /*  51 */ {"reserved-51", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  52 */ {"reserved-52", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  53 */ {"reserved-53", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  54 */ {"reserved-54", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  55 */ {"map-miss-extended", "N", "Map to extended (a-z) missing values",
               OPT_YES_NO, 0, nullptr},
    /*  56 */ {"sas-data-rep", "native", "SAS data representation",
               OPT_KEYWORD, 2,
               "native,ALPHA_TRUE64,ALPHA_VMS_32,ALPHA_VMS_64,ALPHA_IA64,HP_UX_32,HP_UX_64,INTEL_ABI,LINUX_32,"
               "MIPS_ABI,OS2,RS_6000_AIX_32,RS_6000_AIX_64,SOLARIS_32,SOLARIS_64,WINDOWS_32,WINDOWS_64"},
    /*  57 */ {"formats-catalog", nullptr, "Catalog of a CPORT formats library",
               OPT_STRING, 2, nullptr},
    /*  58 */ {"formats-dataset", nullptr, "Dataset of a CPORT or Transport formats library",
               OPT_STRING, 2, nullptr},
    /*  59 */ {"r-factors", "strings", "Convert R and S-PLUS factors to labels or strings",
               OPT_KEYWORD, 7, "labels,strings"},
    /*  60 */ {"reserved-60", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  61 */ {"jmp-value-labels", "N", "Write value labels to JMP files",
               OPT_YES_NO, 7, nullptr},
    /*  62 */ {"jmp-custom-labels", "N", "Use custom properties as variable labels (JMP)",
               OPT_YES_NO, 7, nullptr},
    /*  63 */ {"preserve-tag-sets", "N", "Preserve value label tags and sets",
               OPT_YES_NO, 0, nullptr},
    /*  64 */ {"wks-concat-pages", "N", "Concatenate worksheet pages",
               OPT_YES_NO, 4, nullptr},
    /*  65 */ {"wks-missing-value", "", "Numeric missing value (worksheets)",
               OPT_STRING, 4, nullptr},
    /*  66 */ {"preserve-widths", "N", "Preserve input widths",
               OPT_YES_NO, 3, nullptr},
    /*  67 */ {"matlab-dt-strings", "N", "Write MATLAB DATE/TIME as strings",
               OPT_YES_NO, 7, nullptr},
    /*  68 */ {"encoding-rd", "system", "Input character set",
               OPT_STRING, 8, nullptr},
    /*  69 */ {"encoding-wr", "system", "Output character set",
               OPT_STRING, 8, nullptr},
    /*  70 */ {"skip-encoding", "N", "Skip all character-set conversion",
               OPT_YES_NO, 8, nullptr},
    /*  71 */ {"reserved-71", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  72 */ {"reserved-72", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  73 */ {"reserved-73", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  74 */ {"reserved-74", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  75 */ {"reserved-75", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  76 */ {"reserved-76", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  77 */ {"reserved-77", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  78 */ {"reserved-78", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  79 */ {"skip-name-encoding", "N", "Skip encoding of variable names",
               OPT_YES_NO, 8, nullptr},
    /*  80 */ {"wks-var-names-wr", "Y", "Write a fieldname row in worksheet output",
               OPT_YES_NO, 4, nullptr},
    /*  81 */ {"file-encoding", "Y", "Use the character set that an input file declares",
               OPT_YES_NO, 8, nullptr},
    /*  82 */ {"write-bom", "N", "Write a byte-order mark in Unicode text output",
               OPT_YES_NO, 8, nullptr},
    /*  83 */ {"prefer-varchar", "N", "Prefer (W)VARCHAR over (W)CHAR",
               OPT_YES_NO, 5, nullptr},
    /*  84 */ {"transliterate", "N", "Transliterate characters the output set lacks",
               OPT_YES_NO, 8, nullptr},
    /*  85 */ {"r-v1-missing", "N", "Write Version One string missing (R)",
               OPT_YES_NO, 7, nullptr},
    /*  86 */ {"odbc-null-missing", "N", "Use NULL instead of empty strings for missing values",
               OPT_YES_NO, 5, nullptr},
    /*  87 */ {"prefer-datetime", "N", "Prefer datetime over smalldatetime (MS SQL, MySQL)",
               OPT_YES_NO, 5, nullptr},
    /*  88 */ {"map-miss-labels", "N", "Map using variable labels",
               OPT_YES_NO, 0, nullptr},
    /*  89 */ {"sta-vlabel-desc", "N", "Add descriptions to value labels (/) for Statistica 7+ files",
               OPT_YES_NO, 7, nullptr},
    /*  90 */ {"name-case-ci", "preserve", "Variable name case for case-insensitive programs",
               OPT_KEYWORD, 0, "lower,mixed,preserve,upper"},
    /*  91 */ {"name-case-cs", "preserve", "Variable name case for case-sensitive programs",
               OPT_KEYWORD, 0, "lower,mixed,preserve,upper"},
    /*  92 */ {"reserved-92", "0", "Reserved",
               OPT_INTEGER | OPT_HIDDEN, 0x100, nullptr},
    /*  93 */ {"on-enc-error", "substitute", "On encoding errors: stop or substitute",
               OPT_KEYWORD, 8, "stop,substitute"},
    /*  94 */ {"subst-char", "?", "Substitution character",
               OPT_CHARACTER, 8, nullptr},
    /*  95 */ {"subst-limit", "100", "Substitution limit",
               OPT_INTEGER, 8, nullptr},
    /*  96 */ {"odbc-scan-rows", "10", "Rows to read when scanning datetime variables",
               OPT_INTEGER, 5, nullptr},
    /*  97 */ {"skip-lines-rd", "0", "Lines to skip (reading text)",
               OPT_INTEGER, 3, nullptr},
    /*  98 */ {"var-labels-rd", "N", "Read variable labels from second row (reading text)",
               OPT_YES_NO, 3, nullptr},
    /*  99 */ {"rats-start-date", "", "RATS start date (dd/mm/yyyy)",
               OPT_STRING, 7, nullptr},
    /* 100 */ {"rats-date-var", "", "RATS date variable",
               OPT_STRING, 7, nullptr},
    /* 101 */ {"rats-freq-start", "daily", "RATS frequency with a start date",
               OPT_KEYWORD, 7, "daily,weekly,monthly,quarterly,annual"},
    /* 102 */ {"rats-frequency", "autosense", "RATS frequency",
               OPT_KEYWORD, 7, "autosense,daily,weekly,monthly,quarterly,annual"},
    /* 103 */ {"rats-date-source", "first", "RATS dates from: first, specified or none",
               OPT_KEYWORD, 7, "first,specified,none"},
    /* 104 */ {"ddi-agency", "", "DDI agency",
               OPT_STRING, 6, nullptr},
    /* 105 */ {"wks-var-labels-rd", "N", "Read variable labels from second row (worksheets)",
               OPT_YES_NO, 4, nullptr},
    /* 106 */ {"preserve-str-width", "N", "Preserve string widths if possible",
               OPT_YES_NO, 0, nullptr},
    /* 107 */ {"gretl-label-var", "", "gretl label variable",
               OPT_STRING, 7, nullptr},
    /* 108 */ {"gretl-row-labels", "first", "gretl row labels: first, none or specified",
               OPT_KEYWORD, 7, "first,none,specified"},
    /* 109 */ {"wks-var-labels-wr", "N", "Write variable labels to the second row (worksheets)",
               OPT_YES_NO, 4, nullptr},
    /* 110 */ {"stata-strl-limit", "32", "Stata strl threshold",
               OPT_INTEGER, 7, nullptr},
    /* 111 */ {"no-opt-check", "N", "Skip the engine's option check",
               OPT_YES_NO | OPT_HIDDEN, 0x100, nullptr},
    /* 112 */ {"preserve-num-width", "N", "Preserve numeric widths if possible",
               OPT_YES_NO, 0, nullptr},
    /* 113 */ {"odbc-unicode-rd", "Y", "Use the Unicode ODBC interface (reading)",
               OPT_YES_NO, 5, nullptr},
    /* 114 */ {"odbc-unicode-wr", "Y", "Use the Unicode ODBC interface (writing)",
               OPT_YES_NO, 5, nullptr},
    /* 115 */ {"odbc-sess-enc-rd", "system", "ODBC session encoding (reading)",
               OPT_STRING, 5, nullptr},
    /* 116 */ {"odbc-sess-enc-wr", "system", "ODBC session encoding (writing)",
               OPT_STRING, 5, nullptr},
};

// Runs at compile time over the definition rows, so a malformed row stops the build instead of
// producing a record that the fill's switch cannot classify. It checks kinds and lists only; that
// a row stands at the index its option number expects depends on the order of the rows.
constexpr bool one_kind_each() {
    // A new kind has to be added here as well as to the switch in fill_records; otherwise a row
    // using it fails the check below.
    constexpr uint32_t kinds =
        OPT_YES_NO | OPT_INTEGER | OPT_STRING | OPT_KEYWORD | OPT_CHARACTER | OPT_KEYWORD_OR_CHAR;
    // Covers rows left out at the end too: the array has kOptionCount elements, and those without
    // an initializer are zeroed, so their flags are 0 and the test for a missing kind rejects
    // them.
    for (const OptionDef &d : kDefs) {
        // Hidden records carry two bits, for example OPT_INTEGER | OPT_HIDDEN, and would fail the
        // single-bit test if the modifier stayed in.
        uint32_t k = d.flags & ~OPT_HIDDEN;
        // k & (k - 1) clears the lowest set bit, so anything left means a second bit: 4 & 3 is 0
        // and passes, 6 & 5 is 4 and fails. Zero passes that test, hence the separate k == 0, and
        // the last part rejects a single bit that is not one of the known kinds.
        if (k == 0 || (k & (k - 1)) != 0 || (k & ~kinds) != 0) return false;
        bool keyword_kind = k == OPT_KEYWORD || k == OPT_KEYWORD_OR_CHAR;
        // The two sides must agree in both directions: a keyword kind without a list could not
        // turn its default into an index, and a list on another kind would be ignored by the fill
        // yet still be returned by option_keywords.
        if (keyword_kind != (d.keywords != nullptr)) return false;
    }
    return true;
}
static_assert(one_kind_each(), "every option record has exactly one kind bit, and keyword kinds a list");

// The one writable copy of the table, indexed like kDefs. Code in this file reaches it through
// records(), which makes sure it has been filled; reading the array directly during static
// initialization could find it still empty. Its elements never move, so a pointer to a record
// stays good while the library is loaded.
option_record g_records[kOptionCount];

// A heap copy that programs may free with free() once they replace the text.
char *heap_copy(const char *text) {
    // QX_AssignString puts its result in the pointer it is given, so that pointer starts as NULL,
    // with no earlier text to replace.
    char *copy = nullptr;
    // A nonzero result counts as failure and gives NULL. The fill stores that without reporting
    // it, so a record's text can be NULL even where its default is not, and readers must allow for
    // it.
    if (QX_AssignString(&copy, text, 0) != 0) return nullptr;
    return copy;
}

// Sets every field listed here from the matching row. It must run only once, which records()
// ensures: a second run would overwrite values that programs have set and lose the heap texts the
// records hold.
void fill_records() {
    for (int i = 0; i < kOptionCount; ++i) {
        const OptionDef &d = kDefs[i];
        option_record &r = g_records[i];
        r.name = d.name;
        r.default_text = d.default_text;
        r.description = d.description;
        r.flags = d.flags;
        r.group = d.group;
        // Both of these start as NULL because the definitions have nothing to supply for them.
        r.setting = nullptr;
        r.gui_binding = nullptr;
        // Each case sets both value and text, so the field a kind does not use has a definite
        // content: 0 for value, NULL for text.
        switch (d.flags & ~OPT_HIDDEN) {
        // "Y" gives 1 and "N" gives 0. A word that parse_yes_no does not know would also give 0,
        // as no validity flag is requested here.
        case OPT_YES_NO: r.value = parse_yes_no(d.default_text); r.text = nullptr; break;
        // The decimal text becomes the value itself, so "1930" is stored as 1930.
        case OPT_INTEGER: r.value = parse_integer(d.default_text); r.text = nullptr; break;
        // The value is the code of the first byte: "?" gives 63. An empty text or the word "none"
        // gives 0, which is how thousands-sep starts out with no separator.
        case OPT_CHARACTER: r.value = parse_character(d.default_text); r.text = nullptr; break;
        // The default is copied as written, without going through string_value. A default of
        // "none", as in missing-value-wr, therefore stays the four-letter word in text, and it is
        // string_value that turns it into an empty string.
        case OPT_STRING: r.value = 0; r.text = heap_copy(d.default_text); break;
        case OPT_KEYWORD:
            // The value is the zero-based position in the list: "unix" in "crlf,win,unix" gives 2.
            // A default that is not in the list would give -1, so the two must be edited together.
            r.value = find_keyword(d.keywords, d.default_text);
            // For keyword kinds, text holds the whole list of choices and not the chosen word; the
            // choice is in value alone.
            r.text = heap_copy(d.keywords);
            break;
        case OPT_KEYWORD_OR_CHAR:
            // One number serves two meanings: a keyword gives its list position, any other text
            // the code of its first byte. With the delimiter-rd list, "semicolon" gives 4 but ";"
            // gives 59. Lists must stay short enough that positions do not run into the codes of
            // characters users may enter.
            r.value = parse_keyword_or_char(d.keywords, d.default_text);
            r.text = heap_copy(d.keywords);
            break;
        // Not reached while the check on the definitions holds; it leaves the record with no value
        // and no text.
        default: r.value = 0; r.text = nullptr; break;
        }
    }
}

// The way to the array for the rest of the file. C++ runs the initializer of a local static once
// even when several threads arrive together, and the others wait until it is done. Nothing that
// fill_records calls may come back here, since re-entering that initializer is undefined
// behaviour.
option_record *records() {
    // Filled once, on first use; the object below makes that first use happen at library load.
    static const bool filled = (fill_records(), true);
    (void)filled;
    return g_records;
}

// Nothing reads this variable; it exists for the side effect of its initializer. A static
// initializer elsewhere in the library may run earlier and ask for a record, and then records()
// has already done the fill and this does nothing more.
const bool g_filled_at_load = (records(), true);

}  // namespace

// Returns the live record, not a copy, so a write through the pointer is seen by everyone who
// looks up the same index. The record belongs to the table and must not be freed. Valid indexes
// are 0 to 116; 117 or a negative number gives NULL.
option_record *option_at(int index) {
    if (index < 0 || index >= kOptionCount) return nullptr;
    return &records()[index];
}

// Reads the constant row, not the record, so the answer stays right even if a program has altered
// the record's flags. 0 means the index is out of range, as no valid row has a kind of 0.
uint32_t option_kind(int index) {
    if (index < 0 || index >= kOptionCount) return 0;
    return kDefs[index].flags & ~OPT_HIDDEN;
}

// NULL has two meanings here: the index is out of range, or the option is not of a keyword kind.
// The list is the constant one, which does not change when a program replaces the record's text,
// and the caller must not free it.
const char *option_keywords(int index) {
    if (index < 0 || index >= kOptionCount) return nullptr;
    return kDefs[index].keywords;
}

}  // namespace qxe

// C entry to the same lookup, with the same NULL for a bad index. Outside programs thus read and
// change the very records the engine uses, and the new values are not checked on the way in.
extern "C" QX_API option_record *QX_GetOptionDesc(int index) { return qxe::option_at(index); }
