/* startup.cpp - the start of qx and its three modes; the end of a run is shut_down.cpp.
 *
 * Start-up prepares the message sink, the input stack and the one engine environment, prints
 * the version line, finds the program folder and runs the profile, and only then registers the
 * engine callbacks and text defaults, so those override whatever a profile set through the
 * same engine calls. The mode is chosen from the arguments: none is interactive, a first
 * argument ending in .qxc or .qxcmd is a command file, two or more otherwise form a copy
 * statement.
 */
#include "qx/program/startup.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/machine_settings.h"
#include "platform/program_folder.h"
#include "qx/commands/help.h"
#include "qx/language/command_files.h"
#include "qx/language/messages.h"
#include "qx/language/questions.h"
#include "qx/language/statement_loop.h"
#include "qx/program/program_version.h"
#include "qx/program/qx_globals.h"
#include "qx/program/shut_down.h"
#include "qx/transfers/copy_request.h"
#include "qx/transfers/copy_statement.h"
#include "qx/transfers/transfer_commands.h"
#include "engine/qxengn32.h"
#include "common/path_helper.h"
#include "common/text_nocase.h"
#include "common/tokenizer.h"
#include "common/utf8_file.h"

namespace {

const char version_format[] = "Version " QX_PROGRAM_VERSION " - %s";

/* Joins folder (with a '/' added unless it ends in one) and name into out. -1 when it does
 * not fit. */
int join_path(const char *folder, const char *name, char *out, size_t size)
{
    size_t folder_length = strlen(folder);
    bool slash = folder_length > 0 && folder[folder_length - 1] == '/';
    int written = snprintf(out, size, "%s%s%s", folder, slash ? "" : "/", name);
    if (written < 0 || (size_t)written >= size) {
        if (size > 0) out[0] = '\0';
        return -1;
    }
    return 0;
}

/* Copies text into out of size bytes; -1 (and "") when it does not fit. */
int copy_text(const char *text, char *out, size_t size)
{
    size_t length = strlen(text);
    if (length + 1 > size) {
        if (size > 0) out[0] = '\0';
        return -1;
    }
    memcpy(out, text, length + 1);
    return 0;
}

/* The folder the profile is looked for in: the machine setting "ProfileDir" when it is set
 * and not empty, else folder. An empty setting is passed over: it names no folder, and a '/'
 * appended to it would make the search look at the root of the file system. */
int profile_folder(const char *folder, char *out, size_t size)
{
    char setting[QX_FOLDER_SIZE];
    size_t setting_size = sizeof setting;
    if (read_hklm_value(QX_SETTINGS_KEY, QX_PROFILE_DIR_VALUE, setting, &setting_size) == 0 &&
        setting[0] != '\0')
        folder = setting;
    return copy_text(folder, out, size);
}

/* A profile is a file: a folder of that name is passed over, so that it neither reads as an
 * empty profile nor hides the program folder's one. A name that is there but cannot be
 * examined counts as a file, and its open then reports it. */
bool is_profile_file(const char *name)
{
    if (utf8_access(name, 0) != 0) return false;
    struct stat info;
    return stat(name, &info) != 0 || !S_ISDIR(info.st_mode);
}

void print_version_line(void)
{
    int is_64_bit = 0;
    char format[sizeof version_format + 2];
    memcpy(format, version_format, sizeof version_format);
    int result = QX_GetDatasetInfo(engine_env, QXI_64BIT, &is_64_bit, NULL, 0);
    if (result >= 0 && is_64_bit == 1) {
        // One dash only: "Version 12.0.164.0701 (32 Bit) - 64 Bit Windows".
        char *dash = strchr(format, '-');
        if (dash != NULL) memcpy(dash, "%s", 3);
    } else {
        is_64_bit = 0;
    }
    qx_message(format, bitness_text(engine_env, is_64_bit), 0);
}

void start_up(int argc, char **argv)
{
    if (argc > 2 && !text_equal_nocase(argv[2], "host")) quiet_level = 1;
    signal(SIGINT, on_break_signal);
    /* An output that reaches the file-size limit fails with its reason ("File too large"), like
     * one that fills the disk, instead of ending the program half-way. */
    signal(SIGXFSZ, SIG_IGN);
    init_input_stack();

    memset(&program_transfer_settings, 0, sizeof program_transfer_settings);
    program_transfer_settings.field[QXTS_AUTO_OPTIMIZE] = 1;

    QX_SetOption(0, QXO_DATA_PATH, 0, "./");
    QX_SetOption(0, QXO_STARTUP, 0, NULL);
    engine_env = QX_OpenEnvironment();
    if (engine_env < 0) {
        qx_message("Error loading iconv library", NULL, QX_MSG_ERROR);
        fflush(stderr);
        exit(exit_status(-1));
    }
    QX_SetOption(engine_env, QXO_CALLER_KIND, 4, NULL);
    print_version_line();
    copy_text("QX: ", prompt_text, sizeof prompt_text);

    locate_program_folder(argc > 0 && argv[0] != NULL ? argv[0] : "", 0);

    QX_SetWindowHandle(engine_env, console_window);
    QX_SetCallbackFunc(engine_env, QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING, NULL, on_engine_question);
    program_info_filter.field[QXIF_CONTINUE_FORMAT_ERRORS] = 0;
    program_info_filter.field[QXIF_CONTINUE_NO_CATALOG] = 0;
    program_info_filter.field[QXIF_CLASS_MASK] = QXN_FILTER_INFO;
    if (QX_SetInfoCallback(engine_env, QXN_USER, &program_info_filter, 0, NULL, on_engine_info) != 0)
        qx_message("WARNING : Information facility was disabled", NULL, 0);
    QX_TxtDelimiter(engine_env, 0);
    QX_TxtReadVnames(engine_env, -1);
    QX_TxtWriteSchema(engine_env, 0);
    option_record *check = QX_GetOptionDesc(QXOR_NO_OPT_CHECK);
    if (check != NULL) check->value = getenv("QX_DISABLE_OPT_CHECK") != NULL ? 1 : 0;
    QX_TxtLookMaxLines(engine_env, 0);
}

bool is_command_file_name(const char *path)
{
    char extension[QX_FOLDER_SIZE];
    if (split_file_name(path, extension, sizeof extension, NULL, 0) != 0) return false;
    return text_equal_nocase(extension, "qxc") || text_equal_nocase(extension, "qxcmd");
}

} // namespace

const char *bitness_text(int env, int is_64_bit)
{
    (void)env;
    if (is_64_bit) return "(32 Bit) - 64 Bit Windows";
    // The system this runs on, as the program is built for it: "64 Bit Linux".
    static char text[128];
    struct utsname system;
    const char *name = uname(&system) == 0 && system.sysname[0] != '\0' ? system.sysname : "Unix";
    snprintf(text, sizeof text, "%d Bit %s", (int)(sizeof(void *) * 8), name);
    return text;
}

int split_file_name(const char *path, char *extension, size_t extension_size, char *name,
                    size_t name_size)
{
    if (extension != NULL && extension_size > 0) extension[0] = '\0';
    if (name != NULL && name_size > 0) name[0] = '\0';
    if (path == NULL) return -1;

    const char *file = path_file_part(path);
    const char *dot = path_extension_dot(path);
    size_t base_length = dot != NULL ? (size_t)(dot - file) : strlen(file);

    int result = 0;
    if (extension != NULL) {
        if (copy_text(dot != NULL ? dot + 1 : "", extension, extension_size) != 0) result = -1;
    }
    if (name != NULL) {
        if (base_length + 1 > name_size) {
            if (name_size > 0) name[0] = '\0';
            result = -1;
        } else {
            memcpy(name, file, base_length);
            name[base_length] = '\0';
        }
    }
    return result;
}

int search_path(const char *list, const char *file_name, int access_mode, char *result,
                size_t result_size)
{
    if (list == NULL || file_name == NULL || result == NULL || result_size == 0) return -1;
    result[0] = '\0';
    tokenizer_state state;
    memset(&state, 0, sizeof state);
    int found = -1;
    const char *folder;
    // Folders are separated by ':' here. The tokenizer stops at a byte above 127, so folders
    // after a non-ASCII one are not searched.
    while ((folder = token_next(list, ":", &state)) != NULL) {
        if (folder[0] == '\0') continue;
        char candidate[QX_FOLDER_SIZE];
        if (join_path(folder, file_name, candidate, sizeof candidate) != 0) continue;
        if (utf8_access(candidate, access_mode) != 0) continue;
        if (copy_text(folder, result, result_size) != 0) continue;
        found = 0;
        break;
    }
    token_next(NULL, NULL, &state);
    return found;
}

int run_profile(const char *folder)
{
    char directory[QX_FOLDER_SIZE];
    if (folder == NULL || profile_folder(folder, directory, sizeof directory) != 0) return -1;

    char name[QX_FOLDER_SIZE];
    if (join_path(directory, "profile.qxcmd", name, sizeof name) != 0) return -1;
    if (!is_profile_file(name)) {
        if (join_path(directory, "profile.qxc", name, sizeof name) != 0) return -1;
        if (!is_profile_file(name)) return -1;
    }

    FILE *profile = utf8_fopen(name, "rb");
    if (profile == NULL) {
        qx_message("Cannot open profile commandfile: %s", name, QX_MSG_ERROR);
        return -1;
    }
    FILE *console = current_input;
    current_input = profile;
    profile_active = 1;
    command_loop(1);
    fclose(profile);
    current_input = console;
    profile_active = 0;
    return 0;
}

void locate_program_folder(const char *program_path, int mode)
{
    (void)mode; // mode 0 is the only one
    char working[QX_FOLDER_SIZE], current_folder[QX_FOLDER_SIZE];
    if (getcwd(working, sizeof working) == NULL ||
        join_path(working, "", current_folder, sizeof current_folder) != 0)
        copy_text("./", current_folder, sizeof current_folder);

    program_folder[0] = '\0';
    help_file_path[0] = '\0';
    char folder[QX_FOLDER_SIZE];
    if (get_program_folder(folder, sizeof folder) == 0) {
        copy_text(folder, program_folder, sizeof program_folder);
    } else if (utf8_access("qx", 0) == 0) {
        copy_text(current_folder, program_folder, sizeof program_folder);
    } else if (program_path != NULL && program_path[0] != '\0' && utf8_access(program_path, 0) == 0) {
        const char *slash = strrchr(program_path, '/');
        if (slash == NULL) {
            copy_text(current_folder, program_folder, sizeof program_folder);
        } else {
            size_t length = (size_t)(slash - program_path) + 1;
            if (length + 1 <= sizeof program_folder) {
                memcpy(program_folder, program_path, length);
                program_folder[length] = '\0';
            }
        }
    } else {
        const char *path = getenv("PATH");
        if (path != NULL && search_path(path, "qx", 0, folder, sizeof folder) == 0)
            join_path(folder, "", program_folder, sizeof program_folder);
    }
    if (program_folder[0] == '\0') return;

    if (join_path(program_folder, QX_HELP_BOOK_PAGE, help_file_path, sizeof help_file_path) != 0)
        help_file_path[0] = '\0';

    if (run_profile(current_folder) != 0) {
        // The second look goes elsewhere only when the folder differs: the same folder (also
        // when "ProfileDir" stands for both) would report an unreadable profile twice.
        char first[QX_FOLDER_SIZE], second[QX_FOLDER_SIZE];
        if (profile_folder(current_folder, first, sizeof first) == 0 &&
            profile_folder(program_folder, second, sizeof second) == 0 &&
            strcmp(first, second) != 0)
            run_profile(program_folder);
    }
}

void qx_run(int argc, char **argv)
{
    // Host mode is known before start-up, so that the profile's messages reach the parent at
    // once and a question in it comes framed; unframed, the parent would never answer it.
    if (argc > 2 && is_command_file_name(argv[1]) && text_equal_nocase(argv[2], "host")) host_mode = 1;
    start_up(argc, argv);

    int arguments = argc - 1;
    if (arguments <= 0) {
        command_loop(0);
        exit_code = 0; // interactive runs end with 0 whatever happened
    } else if (is_help_argument(argv[1])) {
        quiet_level = 0; // asked for: shown whatever the quiet level
        command_line_help(arguments >= 2 ? argv[2] : NULL, arguments >= 3 ? argv[3] : NULL);
        exit_code = -error_count;
    } else if (is_command_file_name(argv[1])) {
        host_mode = arguments >= 2 && text_equal_nocase(argv[2], "host");
        if (push_command_file(argv[1], arguments, argv + 1, 1) != NULL) command_loop(1);
        exit_code = -error_count;
    } else if (arguments >= 2) {
        quiet_level = 1;
        if (parse_transfer_command(argv + 1, arguments, PARSE_TRANSFER) == 0) run_transfer_command();
        exit_code = -error_count;
        if (copy_request.pause_at_end) {
            qx_message("Please press Enter to continue..", NULL, QX_MSG_SHOW | QX_MSG_NO_NEWLINE);
            (void)getchar();
        }
    } else {
        exit_code = 0; // one argument that names no command file: nothing to do
    }
    shut_down();
}
