/* format_entry.h - one row of qx's format table.
 *
 * The table itself (its rows and the lookup by tag or extension) lives with the format table
 * code; this header only gives the row's layout, since the copy request refers to the rows it
 * selected and several commands test their flags.
 */
#ifndef QX_FORMAT_ENTRY_H
#define QX_FORMAT_ENTRY_H

#include <cstdint>

struct format_entry {
    const char *extensions;  /* ';'-separated extension patterns, lower case; may be empty */
    const char *tag;         /* the format's keyword in statements */
    const char *description; /* the format's name in messages and help */
    int32_t format_code;     /* engine format code */
    uint32_t flags;          /* FMT_* below */
    uint32_t sas_style = 0;  /* SAS data sets of one platform: its style number (1-9) for
                              * QX_SetSasStyle; 0 for every other row */
};

#define FMT_TABLE          0x1u
#define FMT_WORKSHEET      0x2u
#define FMT_INPUT_ONLY     0x40u
#define FMT_OUTPUT_ONLY    0x80u
#define FMT_NO_FILE        0x200u
#define FMT_VARIANT        0x400u
#define FMT_PROGRAM_DATA   0x800u
#define FMT_AUTO_OPTIMIZE  0x1000u
#define FMT_HIDDEN         0x2000u
#define FMT_MEMBERS        0x4000u

#endif
