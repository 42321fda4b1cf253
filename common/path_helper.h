/* path_helper.h - the parts of a path: its file name and extension, and a copy of a path into a
 * fixed buffer, optionally cut back to its folder. Only '/' separates folders. */
#ifndef QX_PATH_HELPER_H
#define QX_PATH_HELPER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Clears size bytes of dst and copies src into it (the empty text when src is NULL). When
 * to_dir is not 0 the copy is cut back to its folder: from the last character backwards every
 * character is cleared until a '/' is met, which stays; the first two characters are never
 * cleared, so a path without '/' keeps only its first two characters. Only '/' separates.
 * A src that does not fit is cut to size - 1 bytes so dst always stays terminated; nothing is
 * written when dst is NULL or size is below 1. Returns 0. */
int copy_path_to_dir(char *dst, int size, int to_dir, const char *src);

/* The file part of path: the text after its last '/', or the whole path when it has none
 * (NULL for NULL). The folder part is the text before it. */
const char *path_file_part(const char *path);

/* The dot that starts the extension of path's file part (its last '.'), or NULL when the file
 * part has none. */
const char *path_extension_dot(const char *path);

#ifdef __cplusplus
}
#endif

#endif /* QX_PATH_HELPER_H */
