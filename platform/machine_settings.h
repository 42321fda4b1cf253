/* machine_settings.h - machine-wide settings, read-only, in place of the system registry.
 *
 * The settings live in one INI file: MACHINE_SETTINGS_DEFAULT_PATH, or the file that the
 * environment variable QX_MACHINE_SETTINGS names when it is set and not empty. A registry key
 * path is one section; a registry value is one "name = value" line of that section. The file
 * format is in platform/README.md.
 */
#ifndef QX_PLATFORM_MACHINE_SETTINGS_H
#define QX_PLATFORM_MACHINE_SETTINGS_H

#include <stddef.h>

#define MACHINE_SETTINGS_DEFAULT_PATH "/etc/qx/machine-settings.ini"
#define MACHINE_SETTINGS_ENV "QX_MACHINE_SETTINGS"

/* The path of the machine-settings file in use (never NULL; static or the environment's). */
const char *machine_settings_path(void);

/* Reads value value_name of key key_path (e.g. "SOFTWARE\Orlenby\Dravonel12\") from the
 * machine-settings file into buffer. On entry *size is the buffer's size in bytes; the buffer
 * is emptied first. Result 0: the value and its terminator are in buffer and *size holds their
 * byte count (length + 1). Result -1 on any failure: no file or an unreadable one, no such
 * section or value, NULL arguments, or a value that does not fit (*size then holds the size
 * that would be needed, and the buffer stays empty). */
int read_hklm_value(const char *key_path, const char *value_name, char *buffer, size_t *size);

#endif
