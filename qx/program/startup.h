/* startup.h - the start of qx: the start-up sequence, the program folder and the profile,
 * the three modes (interactive, command file, one transfer). The end of the run is
 * shut_down.h.
 */
#ifndef QX_STARTUP_H
#define QX_STARTUP_H

#include <stddef.h>

/* The machine-settings key and value that name the folder of the profile command file. */
#define QX_SETTINGS_KEY "SOFTWARE\\Orlenby\\Dravonel12\\"
#define QX_PROFILE_DIR_VALUE "ProfileDir"

/* Runs qx on its command line and ends the process with its exit code. */
[[noreturn]] void qx_run(int argc, char **argv);

/* Finds the program folder (mode 0, the only mode): the folder of the running executable;
 * else the current folder when it holds "qx"; else the folder of program_path when that file
 * exists; else the first folder of PATH that holds "qx". Then builds the help file path and
 * runs the profile. Nothing of this happens when no folder is found. */
void locate_program_folder(const char *program_path, int mode);

/* The first folder of the ':'-separated list that holds file_name (utf8_access with
 * access_mode), copied into result (result_size bytes) as written in the list. 0 when found;
 * -1 when not, or for NULL arguments. Empty folders and folders too long for result are
 * passed over. */
int search_path(const char *list, const char *file_name, int access_mode, char *result,
                size_t result_size);

/* Runs the profile command file "profile.qxcmd", else "profile.qxc", of folder, or of the
 * folder that the machine setting "ProfileDir" names when that is set. 0 when a profile was
 * read, -1 otherwise (none there, or it could not be opened, which is reported). */
int run_profile(const char *folder);

/* The extension (without its dot, "" when there is none) and the base name of the file part
 * of path; either output may be NULL. Each output buffer has the size that follows it. 0; -1
 * when path is NULL or a part does not fit, and that output then holds "". */
int split_file_name(const char *path, char *extension, size_t extension_size, char *name,
                    size_t name_size);

/* The system text of the version line: "(32 Bit) - 64 Bit Windows" when is_64_bit is non-zero
 * (the engine says so only on 64-bit Windows), else the system this runs on and the program's
 * bits, such as "64 Bit Linux". */
const char *bitness_text(int env, int is_64_bit);

#endif
