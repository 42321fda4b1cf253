/* option_tables.h - the windowed program's two option tables and their persistence: the
 * engine's 117 records (changed in place through QX_GetOptionDesc) under "Options/" + name, and
 * the GUI's own 59 records (gui_option_table) under "Gen_Pref/" + name, in the per-user settings
 * file. The GUI's records use the engine's record layout. */
#ifndef QX_GUI_OPTION_TABLES_H
#define QX_GUI_OPTION_TABLES_H

#include "engine/qxengn32.h"

class wxString;

#define GUI_OPTION_COUNT 59

/* Rows of gui_option_table that the code reaches by index. */
enum {
    GOR_STATA_OUT_VER = 7,
    GOR_EXCEL_VAR_NAME_ROW = 8,
    GOR_AUTO_LOG = 15,
    GOR_ALOG_OVERWRITE = 17,
    GOR_LANG_USED = 18,
    GOR_ADD_TIMESTAMP = 35,
    GOR_LOG_LEVEL = 36,
    GOR_READ_SAS_FORMATS_FROM = 44,
    GOR_CHECK_FOR_UPDATES = 45,
    GOR_CHECK_FOR_UPDATES_RESULT = 46,
    GOR_PROCESS_SPACES = 48,
    GOR_PROCESS_INVALID_CHARS = 49,
    GOR_CONVERT_OUTPUT_NAMES = 50,
    GOR_CHKB_WKS_DATA_RANGE = 52,
    GOR_SPSS_OUT_VER = 54
};

extern option_record gui_option_table[GUI_OPTION_COUNT];

/* Every engine record, then every GUI record, from the store; defaults 1 reads no key and gives
 * every record its default. Afterwards engine record 48 holds the GUI's "log-level". */
void read_options(int defaults_only);
/* Refreshes every record's setting text and, with save 1, writes every record that may be
 * written; flushes the per-user file in both cases. */
void write_options(int save);
/* One record; an empty key takes the default. */
void read_option_value(const wxString &key, option_record *record, int index);
/* Mode 1 writes the record and refreshes its setting text; mode 0 only refreshes it (not after
 * the record was copied from the controls); other modes do nothing. */
void write_option_value(const wxString &key, option_record *record, int index, int mode);
/* Releases what the records own (setting texts, own text copies, bound texts). */
void free_option_values(option_record *table, int count);
void free_engine_option_values(int count);

/* The record's bound text, made on first use. */
wxString &gui_bound_text(option_record &record);
/* The integer value of engine record index, 0 when there is none. */
int engine_option_value(int index);

#endif
