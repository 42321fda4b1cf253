/* program_version.h - the version of qx, one text for every place that shows it: the version
 * line at start, the log header and the option dump. */
#ifndef QX_PROGRAM_VERSION_H
#define QX_PROGRAM_VERSION_H

#define QX_PROGRAM_VERSION "12.0.164.0701"

#endif
