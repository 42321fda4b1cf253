/* update_check.h - the check for updates through the updater program.
 *
 * The program only decides whether a check is due, remembers the day of the last check and
 * whether the updater could be started, and starts the updater named by the machine setting
 * "Updater" with the update address as its one argument. It downloads nothing and runs nothing
 * downloaded: what the updater does is its own business. */
#ifndef QX_GUI_UPDATE_CHECK_H
#define QX_GUI_UPDATE_CHECK_H

#include <ctime>

#include <wx/string.h>

class Dravonel10;

/* The server part of the update address; "/updates/" and the machine setting "Updater-Prog"
 * follow it. */
#ifndef QX_UPDATE_SERVER
#define QX_UPDATE_SERVER "https://updates.dravonel.example"
#endif

/* forced 0: the periodic check, when it is due; 1: now, asked for by the user. */
void gm_check_for_updates(Dravonel10 *p_mform, int forced);

/* The interval choice changed: "Right Now" runs a check after the event (the choice goes back to
 * the stored interval); another interval is stored with its days. */
void gm_update_interval_selected(Dravonel10 *p_mform);

/* The Julian day of a moment with its fraction, to the microday that "%f" keeps. The stored
 * day of the last check is this moment: every reader rounds it up to the day number, and the
 * About tab shows the moment's own date. */
double update_julian_moment(time_t moment);
/* The Julian day number of a moment, rounded up to a whole day (it changes at 12:00 UTC). */
double update_day_number(time_t moment);
/* A stored day as the About tab shows it: the date of that moment, "%d-%b-%Y" in local time.
 * A whole day number (the end of its Julian day, 12:00 UTC) shows that noon's date. */
wxString update_day_text(double day);
/* The days between periodic checks for each index of the interval choice. */
int update_interval_days(int index);

#endif
