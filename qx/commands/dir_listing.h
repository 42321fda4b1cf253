/* dir_listing.h - wildcard file lists and dir lines.
 *
 * qx expands wildcard file names itself: dir, batch transfers, wildcard compares and combine
 * take their lists from list_files. The last part of a pattern may hold '*' (any run of
 * characters) and '?' (one character); the folder part is taken literally. Names are matched
 * with their letter case (paths are case-sensitive here) and kept as they are on disk, so the
 * files can be opened by them; the list is sorted by the lower-cased names.
 */
#ifndef QX_DIR_LISTING_H
#define QX_DIR_LISTING_H

#include <cstddef>
#include <cstdint>

/* Longest pattern (suffix included) and found name, in bytes of UTF-8. */
#define LIST_PATTERN_MAX 779
#define LIST_NAME_MAX    779

/* Room for one dir line: the date, time and size columns and the longest name. */
#define DIR_LINE_SIZE (LIST_NAME_MAX + 64)

/* One found file; the fields and the name are one allocation. */
struct file_entry {
    file_entry *next; /* the following entry in the order the folder was read */
    float size;       /* size in thousands (1000) of bytes, of the size's low 32 bits */
    uint16_t month, day, year, hour, minute; /* last write, local time; year in full */
    char *name;       /* the name as on disk (UTF-8), without the folder; stored right after
                         the entry in the same allocation */
};

struct file_list {
    int32_t count;         /* number of entries */
    file_entry **entries;  /* count entries, sorted when asked for: what callers walk */
    file_entry *first;     /* the chain in reading order */
    file_entry *last;
};

/* The files whose names match pattern (with suffix appended when not NULL), sorted by name when
 * sorted is non-zero. Folders and names beginning with '.' are left out, so a pattern that
 * matches only those gives a list of count 0. NULL when nothing matches, the folder cannot be
 * read, or the pattern is longer than LIST_PATTERN_MAX. When memory runs out the list holds
 * the entries read so far. Reports nothing. */
file_list *list_files(const char *pattern, const char *suffix, int sorted);

/* The entry's file name (without its folder). */
const char *file_entry_name(const file_entry *entry);

/* Order of two entries: their lower-cased names compared byte by byte (so a10 comes before
 * a9), then the names as they are, so names that differ only in case keep a fixed order. */
int compare_file_entries(const void *a, const void *b);

/* Writes the dir line of entry index into line (size bytes): size, date, time and name.
 * 0, or -1 for a bad index or a line that does not fit (line is then ""). */
int format_dir_line(const file_list *list, int index, char *line, size_t size);

/* Releases the list and its entries; NULL is accepted. */
void free_file_list(file_list *list);

#endif
