/* formats_library.h - the members of a SAS formats library ("&Read library" on the SAS Value
 * Labels - Reading page). */
#ifndef QX_GUI_FORMATS_LIBRARY_H
#define QX_GUI_FORMATS_LIBRARY_H

class Dravonel10;

/* Lists the catalogs or data sets of the library that the formats file-name text names (its
 * macros expanded) in the member choice, read in an environment of its own. Acts only for the
 * library sources: a catalog or a data set in a CPORT library, a SAS Transport file. */
void gt_read_library_members(Dravonel10 *p_mform);

#endif
