/* program_folder.h - the folder of the running program, in place of the system's module path. */
#ifndef QX_PLATFORM_PROGRAM_FOLDER_H
#define QX_PLATFORM_PROGRAM_FOLDER_H

#include <stddef.h>

/* The folder of the running executable (from /proc/self/exe), ending in '/', into buffer of
 * size bytes. 0 on success; -1 when the link cannot be read or the folder does not fit, and
 * then buffer holds "". */
int get_program_folder(char *buffer, size_t size);

#endif
