/* qx_globals.h - program-wide state that start-up sets up and the commands read.
 *
 * One instance of each, for the whole run of qx (one thread).
 */
#ifndef QX_GLOBALS_H
#define QX_GLOBALS_H

#include <limits.h>

#include "engine/qxengn32.h"

/* Size of the program folder, the help file path and other folder buffers of start-up. */
#define QX_FOLDER_SIZE PATH_MAX

/* The engine environment of the program; every engine call of qx names it. */
extern int engine_env;

/* Handed to the engine by address before each input and output set-up. Zeroed at start, then
 * QXTS_AUTO_OPTIMIZE (automatic optimisation of target types) is 1. */
extern transfer_settings program_transfer_settings;

/* Handed to the engine with the information callback: after start-up only the class mask is
 * set, to QXN_FILTER_INFO. */
extern info_filter program_info_filter;

/* The interactive prompt, "QX: " after start-up; the statement loop writes it to standard
 * error before each read from the console. */
extern char prompt_text[16];

/* The folder of the qx program, ending in '/', or "" when it was not found. */
extern char program_folder[QX_FOLDER_SIZE];

/* The page of the help book that opens it for qx, beside the program (the build puts the book
 * there), and its path: program_folder + QX_HELP_BOOK_PAGE, or "" when the program folder was
 * not found. The windowed program reads the same pages packed as qx.htb. */
#define QX_HELP_BOOK_PAGE "help/qx.html"
extern char help_file_path[QX_FOLDER_SIZE];

/* The console window given to the engine; there is none on this platform (NULL). */
extern void *console_window;

/* Non-zero while the profile command file is being read: the statement loop then ends at the
 * end of its input instead of falling back to the console. */
extern int profile_active;

/* The exit code of the run, before it is cut to the low byte the system keeps. */
extern int exit_code;

#endif
