/* user_name.cpp - the account name of the effective user and the host name. */
#include "platform/user_name.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

int copy_if_fits(const char *text, char *buffer, size_t size)
{
    if (text == NULL || text[0] == '\0' || buffer == NULL) return -1;
    size_t length = strlen(text);
    if (length + 1 > size) return -1;
    memcpy(buffer, text, length + 1);
    return 0;
}

} // namespace

int get_user_name(char *buffer, size_t size)
{
    if (buffer == NULL || size == 0) return -1;
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(suggested > 0 ? (size_t)suggested : 16384);
    struct passwd entry, *result = NULL;
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &result) == 0 && result != NULL)
        return copy_if_fits(result->pw_name, buffer, size);
    const char *name = getenv("USER");
    if (name == NULL || name[0] == '\0') name = getenv("LOGNAME");
    return copy_if_fits(name, buffer, size);
}

int get_host_name(char *buffer, size_t size)
{
    if (buffer == NULL || size == 0) return -1;
    char name[256];
    if (gethostname(name, sizeof name) != 0) return -1;
    name[sizeof name - 1] = '\0';
    return copy_if_fits(name, buffer, size);
}
