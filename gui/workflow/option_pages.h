/* option_pages.h - the dependent controls of the option pages: each enables, fills or relabels
 * controls of one page after a check box, choice or radio button changed. */
#ifndef QX_GUI_OPTION_PAGES_H
#define QX_GUI_OPTION_PAGES_H

class Dravonel10;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
struct option_record;

/* Item positions of the delimiter choices: "Spaces" and "Other" of the reading page, "Other" of
 * the writing page. */
enum { DELIM_RD_SPACES = 3, DELIM_RD_OTHER = 6, DELIM_WR_OTHER = 5 };

void gm_enable_map_to_extended(Dravonel10 *p_mform);
/* Each "Hide automatically" box is enabled exactly while the viewer above it is shown. */
void gm_enable_hide_var_info(Dravonel10 *p_mform);
void gm_enable_hide_long_string(Dravonel10 *p_mform);
/* The command-file name is editable exactly while command files are generated. */
void gm_on_generate_prog_check(Dravonel10 *p_mform);
void gm_enable_enc_error_limits(Dravonel10 *p_mform, int enable);
void gm_enable_value_label_browser(Dravonel10 *p_mform);
void gm_enable_odbc_read_options(Dravonel10 *p_mform, int enable);
void gm_enable_odbc_write_options(Dravonel10 *p_mform, int enable);
/* For a worksheet input: "Concatenate worksheet pages" and the worksheet numeric missing value
 * as the Worksheets page shows them, to the engine. */
void gm_set_worksheet_options(Dravonel10 *p_mform);
/* 0, or -1 when mode 1 finds no variable to choose. */
int gm_set_rats_date_mode(Dravonel10 *p_mform, int mode);
/* 0, or -1 when mode 2 finds no label variable to choose. */
int gm_set_gretl_label_mode(Dravonel10 *p_mform, int mode);

/* After a delimiter choice: the custom text is editable and bound to other_record only while
 * "Other" (other_index) is chosen; with flag 1 and "Spaces" chosen, combine (the blanks choice of
 * the reading page, may be null) is enabled and bound to its record, else it is unbound and
 * disabled. */
void gm_on_delim_choice(Dravonel10 *p_mform, wxTextCtrl *text, int selected, int other_index,
                        int flag, wxChoice *combine, option_record *other_record);
/* After the extended-missing box: on, the missing-value text reads "extended", unbound and
 * disabled; off, it shows and edits engine record engine_index ("none" shows empty, unbound). */
void gm_on_ext_missing_check(Dravonel10 *p_mform, int checked, wxTextCtrl *text, int engine_index);
/* A typed missing-value text reaches its record at once while the extended box is off. */
void gm_on_missing_text_changed(Dravonel10 *p_mform, wxCheckBox *extended, wxTextCtrl *text,
                                int engine_index);
/* The range text and its label only for a named or explicit range; changed 1 (the user chose a
 * mode) also empties the text, 0 (the settings were shown) keeps it. */
void gm_on_wks_range_mode(Dravonel10 *p_mform, int changed);
/* The row text and its label only for an explicit row, whose text must be a whole number ("1"
 * replaces anything else); the second-row labels only for the first two modes. */
void gm_on_wks_name_mode(Dravonel10 *p_mform);
/* "Read variable labels from second row" only while the names come from the file. */
void gm_enable_by_choice(Dravonel10 *p_mform);

/* "Map using variable labels" only while "Map to extended (a-z) missing values" is on and
 * enabled. */
void gm_enable_map_to_var_labels(Dravonel10 *p_mform);
/* "Use doubles" only while enable is not 0. */
void gm_enable_use_doubles(Dravonel10 *p_mform, int enable);
/* The Transfer tab's encoding texts shown while show is not 0. */
void gm_show_encoding_names(Dravonel10 *p_mform, int show);
/* The fixed input folder and its "Browse" editable while enable is not 0. */
void gm_enable_default_dirs_controls(Dravonel10 *p_mform, int enable);
/* The RATS frequencies: mode 1 with "Autosense from date variable" first, mode 0 without. */
void gm_fill_rats_frequencies(Dravonel10 *p_mform, int mode);

/* SAS value labels: the reading page after a choice of the formats source (titles, preset file
 * name, member controls); the member list after the default-name box; the program name after
 * "Write a Proc Format program" (clicked 1: the user turned it on, and the name is preset; when
 * the settings are shown, the stored name stays). */
void gm_on_sas_formats_choice(Dravonel10 *p_mform);
void gm_on_use_default_names(Dravonel10 *p_mform);
void gm_on_write_sas_formats(Dravonel10 *p_mform, int clicked = 0);
/* The file dialog of the chosen formats source; OK puts the path into the file-name text. */
void gm_sas_formats_dialog(Dravonel10 *p_mform);

#endif
