/* option_controls.h - moving the settings between the option tables and the controls of the
 * main window that show them, and the default settings. */
#ifndef QX_GUI_OPTION_CONTROLS_H
#define QX_GUI_OPTION_CONTROLS_H

class Dravonel10;
class wxWindow;

/* Binds the option controls to their records, then shows the settings in the window. */
void gm_set_validators(Dravonel10 *p_mform);
/* Settings into the controls (the Log tab's level also into engine record 48). */
void gm_transfer_DataToWindow(Dravonel10 *p_mform);
/* Controls into the settings, marked as copied, then written and flushed. A radio group with
 * no button on leaves its option unchanged. */
void gm_transfer_DataFromWindow(Dravonel10 *p_mform);
/* Every option back to its default, shown in the window; the specification lists emptied. */
void gm_restore_default_settings(Dravonel10 *p_mform);
/* Every option as the settings file holds it, shown in the window. */
void gm_restore_saved_settings(Dravonel10 *p_mform);
/* The controls into the settings and the settings file, with the status lines around it. */
void gm_save_settings(Dravonel10 *p_mform);

/* The RATS date and gretl row-label choices as the option pages show them into their records. */
void gm_take_output_variable_choices(Dravonel10 *p_mform);

/* The Log tab's level limit for the stored "log-level": 0 gives 1, 1 gives 2, any other 3. */
int log_tab_limit_for(int log_level);
/* busy 1: the hourglass cursor on window; any other value the arrow; null does nothing. */
void gm_set_cursor(wxWindow *window, int busy);

#endif
