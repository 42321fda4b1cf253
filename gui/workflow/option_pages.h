/* option_pages.h - the dependent controls of the option pages: each enables, fills or relabels
 * controls of one page after a check box, choice or radio button changed. */
#ifndef QX_GUI_OPTION_PAGES_H
#define QX_GUI_OPTION_PAGES_H

class Dravonel10;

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
/* 0, or -1 when mode 1 finds no variable to choose. */
int gm_set_rats_date_mode(Dravonel10 *p_mform, int mode);
/* 0, or -1 when mode 2 finds no label variable to choose. */
int gm_set_gretl_label_mode(Dravonel10 *p_mform, int mode);

#endif
