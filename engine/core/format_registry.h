// The table of the engine's formats, as the core sees it: one row per engine format code
// (QXF_* of qxcodes.h), whether or not a driver serves it yet. A row carries the code's name,
// what an output of the format can store, whether an input's variables may change kind, and the
// driver's factories. The core finds a format only through find_format; the rows themselves are
// in engine/formats/format_table.cpp, the one file that sees the families' factories.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "engine/core/driver.h"
#include "engine/core/format_types.h"

namespace qxe {

using ReaderFactory = std::unique_ptr<Reader> (*)(const std::string &path, DriverContext &ctx, Status &st);
using WriterFactory = std::unique_ptr<Writer> (*)();
// Recognises a format from the first bytes of a file.
using FormatSniffer = bool (*)(const unsigned char *head, size_t n);

struct FormatEntry {
    int code = -1;
    const char *name = "";         // the one name of the code, used in messages
    TypeCaps output_types{};       // the target types an output of the format stores
    bool free_kind = false;        // an input's variables may change kind (string, number, date)
    bool no_file = false;          // a database reached through its connection: no file is named
    FormatSniffer sniff = nullptr;  // null: the format has no signature to recognise
    // Null where the format is not read (or not written); both null for a code without a
    // driver, which fails at open with "<name> is not supported".
    ReaderFactory open_reader = nullptr;
    WriterFactory make_writer = nullptr;
    // An output of the format declares user-missing values itself: it gets the values and their
    // declarations as they came (core/user_missing.h).
    bool declares_user_missing = false;
    // The most variables an output of the format may have and still be read back; 0: no limit
    // below the engine's own.
    int max_variables = 0;
    // The writer gives a string variable the width of its longest value as it arrives (bytes of
    // the engine's text) when the variable's width is left to it (Variable::width_at_least).
    bool measures_string_widths = false;
};

// The row of a format code; NULL for a code the engine does not know.
const FormatEntry *find_format(int code);

// Every row, in the order of the codes.
std::span<const FormatEntry> format_table();

// What an output of the format code can store; every type for -1 (no output format).
inline TypeCaps output_type_caps(int code) {
    const FormatEntry *f = find_format(code);
    return f != nullptr ? f->output_types : TypeCaps{};
}

// True for outputs that declare user-missing values themselves.
inline bool output_declares_user_missing(int code) {
    const FormatEntry *f = find_format(code);
    return f != nullptr && f->declares_user_missing;
}

// True for outputs that measure their strings' widths from the values written.
inline bool output_measures_string_widths(int code) {
    const FormatEntry *f = find_format(code);
    return f != nullptr && f->measures_string_widths;
}

// True for database formats, which are reached through a connection and name no file.
inline bool format_has_no_file(int code) {
    const FormatEntry *f = find_format(code);
    return f != nullptr && f->no_file;
}

// True for inputs whose variables may change kind: delimited text and worksheets.
inline bool input_is_free_kind(int code) {
    const FormatEntry *f = find_format(code);
    return f != nullptr && f->free_kind;
}

}  // namespace qxe
