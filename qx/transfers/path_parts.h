/* path_parts.h - the parts of a file name that the wildcard commands build names from.
 *
 * Only '/' separates folders (common/path_helper.h); the extension is the text after the last
 * '.' of the file part.
 */
#ifndef QX_PATH_PARTS_H
#define QX_PATH_PARTS_H

#include <string>

/* The folder part of path with its final '/', "" when there is none. */
std::string folder_of(const char *path);

/* The extension of path's file part without its dot, "" when there is none. */
std::string extension_of(const char *path);

/* The same with its dot ("" when there is none). */
std::string dotted_extension_of(const char *path);

/* The file part of path without its extension. */
std::string base_name_of(const char *path);

#endif
