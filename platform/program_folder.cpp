/* program_folder.cpp - the folder of the running executable. */
#include "platform/program_folder.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

int get_program_folder(char *buffer, size_t size)
{
    if (buffer == NULL || size == 0) return -1;
    buffer[0] = '\0';
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || (size_t)length >= sizeof path) return -1; // a full buffer may be cut
    path[length] = '\0';
    char *slash = strrchr(path, '/');
    if (slash == NULL) return -1;
    size_t folder_length = (size_t)(slash - path) + 1; // the slash stays
    if (folder_length + 1 > size) return -1;
    memcpy(buffer, path, folder_length);
    buffer[folder_length] = '\0';
    return 0;
}
