/* opener.h - opening a document (the help book, a web page) with the desktop's viewer, in place
 * of the system shell's "open" action.
 *
 * The opener is a program that takes the document as its one argument: the environment
 * variable QX_OPENER when it is set and not empty, else the machine setting "Opener" (key
 * OPENER_SETTINGS_KEY) when present and not empty, else "xdg-open". A name without '/' is
 * looked for in PATH. The opener is started with an argument vector, never through a shell, so
 * the document's name reaches it unchanged whatever characters it holds. It runs detached: in
 * its own session, with standard input, output and error on /dev/null and none of the caller's
 * other files open; nobody waits for it, and it leaves no zombie behind.
 */
#ifndef QX_PLATFORM_OPENER_H
#define QX_PLATFORM_OPENER_H

#include <stddef.h>

#define OPENER_ENV            "QX_OPENER"
#define OPENER_SETTINGS_KEY   "SOFTWARE\\Orlenby\\Dravonel12\\"
#define OPENER_SETTINGS_VALUE "Opener"
#define OPENER_DEFAULT        "xdg-open"

/* Copies the opener program in use into buffer (size bytes). 0, or -1 when it does not fit
 * (buffer then holds ""). */
int opener_program(char *buffer, size_t size);

/* Starts argv[0] (searched in PATH when it holds no '/') with the argument vector argv (ends
 * with NULL), detached as above, and returns without waiting for it. 0 once the program runs;
 * -1 with errno set when it cannot be started (not found, not executable, no resources). */
int start_detached(const char *const argv[]);

/* Opens document with the opener: start_detached({opener, document}). 0 or -1 (errno set).
 * Whether the viewer then manages to show the document is not known here. */
int open_document(const char *document);

#endif
