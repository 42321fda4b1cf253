/* versions.h - the component versions of the About tab. */
#ifndef QX_GUI_VERSIONS_H
#define QX_GUI_VERSIONS_H

class Dravonel10;

void gm_report_versions(Dravonel10 *p_mform);
/* Puts the version lines on the clipboard. */
void gm_copy_version_info(Dravonel10 *p_mform);

#endif
