/* format_catalogue.h - every file format the windowed program offers: one constant table of rows
 * (what the user sees, the engine's format code, the command language's keyword, capability
 * flags), the current input and output rows, the maps from positions of the two format choices
 * to rows, and the rules of which rows each choice lists. */
#ifndef QX_GUI_FORMAT_CATALOGUE_H
#define QX_GUI_FORMAT_CATALOGUE_H

#include <cstdint>

#include <wx/string.h>

struct gui_format_entry {
    int help_topic;          /* page "hs<topic>.html" of the help book */
    int engine_code;         /* the engine's format code; the end row holds FORMAT_END_CODE */
    const char *keyword;     /* tag of the format in command files */
    const char *display_name;
    const char *file_patterns; /* first pattern without "*.", the others after ";*." */
    const char *default_ext;
    uint32_t flags;
};

/* Capability bits of gui_format_entry::flags. The whole word of a SAS output also goes to the
 * engine as its SAS style: no bit may be renumbered. */
enum : uint32_t {
    FMT_JMP_V4 = 0x1,
    FMT_OUTPUT_ONLY = 0x2,
    FMT_INPUT_ONLY = 0x4,
    FMT_WORKSHEET = 0x8,
    FMT_XBASE = 0x10,
    FMT_MEMBERS = 0x20,
    FMT_VARIANT = 0x40,
    FMT_OPTIMISABLE = 0x100,
    FMT_DATABASE = 0x200,
    FMT_GAUSS96 = 0x400,
    FMT_ALWAYS_OPTIMISED = 0x4000,
    FMT_SAS_DATA_REP = 0x8000,
    FMT_STATA_VERSION = 0x10000,
    FMT_VALUE_LABEL_SETS = 0x20000,
    FMT_NEVER_LISTED = 0x80000,
    FMT_TEXT_OUTPUT = 0x100000
};

#define GUI_FORMAT_ROWS 73
#define FORMAT_END_CODE (-1)

/* GUI_FORMAT_ROWS rows and the end row. */
extern const gui_format_entry gui_format_table[GUI_FORMAT_ROWS + 1];

extern int i_in_format_row;
extern int i_out_format_row;
extern int16_t in_choice_rows[GUI_FORMAT_ROWS + 1];
extern int16_t out_choice_rows[GUI_FORMAT_ROWS + 1];
/* 1 when the ODBC driver manager can be loaded (set at start-up, before the lists are filled). */
extern int odbc_helper_present;

enum format_side { FORMAT_INPUT = 1, FORMAT_OUTPUT = 2 };

/* Whether row is offered on side; for the output side, against the current input row and only
 * when the engine writes the format. */
bool format_row_listed(int row, format_side side, int input_row);
/* Fills rows (GUI_FORMAT_ROWS + 1 entries) with the listed rows of side in table order and a
 * -1 after the last; the count. */
int list_format_rows(format_side side, int input_row, int16_t *rows);

/* 1 when the current output row is a variant of its family (flag 0x40). */
int gm_output_format_variant();
/* "Member" (SAS Transport), "Sheet" (worksheets) or "Table", translated. */
wxString gm_member_word(int row);
/* 1 for the SAS engine codes 12, 20, 38, 49, 62. */
int gm_is_sas_format(int engine_code);
/* Whether the ODBC driver manager's library can be loaded. */
int odbc_driver_manager_loadable();

#endif
