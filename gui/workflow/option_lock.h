/* option_lock.h - the settings lock: while an input is open the option pages that change how it
 * is read or how the output is written are disabled, and the first visit to such a page says
 * why, once per opened input. */
#ifndef QX_GUI_OPTION_LOCK_H
#define QX_GUI_OPTION_LOCK_H

class Dravonel10;
class wxWindow;

/* Enables (enable not 0) or disables window and every window below it. depth counts the
 * levels on the way down; a call from outside passes a counter holding 0. */
void gm_enable_window_tree(wxWindow *window, int *depth, int enable);
/* Locks (0) or unlocks (1) the option pages and the Restore Default, Restore Saved and Save
 * buttons; the SAS value-label reading page stays open while the input is a SAS data set. */
void gm_enable_option_pages(Dravonel10 *p_mform, int enable);
/* The lock while an input is open: the option pages disabled (each control's own enabled state
 * remembered), and on release given back as their page rules had left them. */
void gm_lock_option_pages(Dravonel10 *p_mform);
void gm_release_option_pages(Dravonel10 *p_mform);
bool gm_option_pages_locked();
/* Forgets the lock and the controls it remembered, without touching them: the main window that
 * held them is going away. */
void gm_forget_option_lock();
/* The settings-locked box, only while the input-open state is 1; then the state becomes 2. */
void gm_settings_locked_msg(Dravonel10 *p_mform);

#endif
