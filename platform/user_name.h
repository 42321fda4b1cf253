/* user_name.h - the account name of the running process and the host name, in place of the
 * system's account lookup (the host name stands where the account's domain stood). */
#ifndef QX_PLATFORM_USER_NAME_H
#define QX_PLATFORM_USER_NAME_H

#include <stddef.h>

/* The login name of the effective user (password database, else $USER, else $LOGNAME) into
 * buffer of size bytes. 0 on success; -1 when no name is known or it does not fit, and then
 * buffer is left as it was. */
int get_user_name(char *buffer, size_t size);

/* The host name (gethostname) into buffer of size bytes. 0 on success; -1 on failure or when
 * it does not fit, and then buffer is left as it was. */
int get_host_name(char *buffer, size_t size);

#endif
