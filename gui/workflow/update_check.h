/* update_check.h - the check for updates through the updater program. */
#ifndef QX_GUI_UPDATE_CHECK_H
#define QX_GUI_UPDATE_CHECK_H

class Dravonel10;

/* forced 0: the periodic check, when it is due; 1: now, asked for by the user. */
void gm_check_for_updates(Dravonel10 *p_mform, int forced);

#endif
