/* utf8_file.h - opening, testing and deleting files by UTF-8 path.
 *
 * Every file the programs touch goes through these three wrappers. On this platform the C
 * library takes UTF-8 paths as they are; the wrappers add the length limits and the checks of
 * their arguments. A path must fit PATH_MAX bytes with its terminator and an open mode 32
 * bytes with its terminator; a longer one fails like a missing file (NULL or -1, errno
 * ENAMETOOLONG) and no byte past the limit is read. A NULL argument fails with errno EINVAL.
 * Otherwise results and errno are those of the C library function called.
 */
#ifndef QX_COMMON_UTF8_FILE_H
#define QX_COMMON_UTF8_FILE_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Longest open mode accepted, in bytes without the terminator. */
#define UTF8_FILE_MODE_MAX 31

/* Opens path with an fopen mode ("r", "rb", "w", "a+" ...); the stream or NULL. */
FILE *utf8_fopen(const char *path, const char *mode);

/* Tests path: mode 0 exists, 2 writable, 4 readable, 6 readable and writable. 0 when the test
 * holds, -1 otherwise (any other mode: -1 with errno EINVAL). */
int utf8_access(const char *path, int mode);

/* Deletes the file at path; 0 on success, -1 otherwise. */
int utf8_remove(const char *path);

#ifdef __cplusplus
}
#endif

#endif
