/* versions.h - the component versions of the About tab, "Copy Info" and the problem report. */
#ifndef QX_GUI_VERSIONS_H
#define QX_GUI_VERSIONS_H

#include <wx/string.h>

class Dravonel10;

/* The windowed program's own version. */
#define QX_PROGRAM_VERSION "12.0.164.0701"

/* Fills the six version lines of the About tab (and odbc_helper_present, the engine's version
 * text of the application object). */
void gm_report_versions(Dravonel10 *p_mform);
/* Puts the version lines on the clipboard. */
void gm_copy_version_info(Dravonel10 *p_mform);

/* The toolkit's version as the running library tells it, e.g. "wxWidgets 3.2.2 (GTK+ 3.24.38)". */
wxString toolkit_version_text();
/* ReadStat's version: the library tells none, so it is the one the program was built with. */
wxString readstat_version_text();
/* unixODBC's version when the driver manager can be loaded, else "Not Installed". */
wxString odbc_manager_version_text();

#endif
