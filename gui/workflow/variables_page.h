/* variables_page.h - the Variables tab's logic: the lists of the dictionary read, the target
 * type of the highlighted variable, its labels, selection one by one or by a list, the quick
 * type changer, and the optimiser of target types. */
#ifndef QX_GUI_VARIABLES_PAGE_H
#define QX_GUI_VARIABLES_PAGE_H

class Dravonel10;

void gv_fill_var_lists(Dravonel10 *p_mform);
void gv_on_var_selected(Dravonel10 *p_mform);
/* The page value of the variable's target type (engine code + 1). */
int gv_show_target_type(Dravonel10 *p_mform, int var);
void gv_show_value_labels(Dravonel10 *p_mform, int page_value, int var);
/* n: the page value of the button (String 1 ... Double 6, Date 7, Time 8, Date/Time 9). */
void gv_set_target_type(Dravonel10 *p_mform, int n);
void gv_toggle_var_select(Dravonel10 *p_mform, int index);
void gv_count_selected_vars(Dravonel10 *p_mform, int *count);
void gv_apply_quick_selector(Dravonel10 *p_mform);
void gv_apply_quick_selector2(Dravonel10 *p_mform);
void gv_find_variable(Dravonel10 *p_mform);
void gv_change_var_type(Dravonel10 *p_mform);
void gv_refresh_var_lists(Dravonel10 *p_mform);
void gv_set_split_mode(Dravonel10 *p_mform);
void gv_select_all_vars(Dravonel10 *p_mform);
void gv_deselect_all_vars(Dravonel10 *p_mform);
void gv_disable_value_labels(Dravonel10 *p_mform);

/* The "&Optimize" button: a pass over the cases, or the stop of a running one. */
void gv_manual_optimize(Dravonel10 *p_mform);
/* 0 when the pass finished or was stopped, -1 after an engine error (reported). */
int gv_optimize_target_types(Dravonel10 *p_mform, int in_transfer);

/* A double click in the Observations page's list appends the name to the where text. */
void gm_insert_var_into_where(Dravonel10 *p_mform);

#endif
