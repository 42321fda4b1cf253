/* batch_transfer.h - one copy statement over many files, or over many parts of a file.
 *
 * A copy statement whose input file name holds wildcards, or whose input table (-T, -T<) is a
 * pattern of member, table or sheet names, runs one transfer per matching file or part and
 * names each output after its input: the output file of the statement gives the folder and the
 * extension, the input file (and the part) the base name. Files are listed by their names as
 * they are on disk and opened by them. Names that come from the data (member, table and sheet
 * names) and from the folder are made safe before they become output names, so that no output
 * can land outside the output folder.
 */
#ifndef QX_BATCH_TRANSFER_H
#define QX_BATCH_TRANSFER_H

#include <cstddef>
#include <string>
#include <vector>

#include "qx/commands/dir_listing.h"
#include "qx/transfers/copy_request.h"

/* Runs the batch that copy_request describes. -1 when no file matches or a file cannot be
 * opened to list its parts (after an error message); 0 otherwise, also when some transfers
 * failed (each failure is reported and counted). */
int run_batch_transfer(void);

/* One part of an input file: its name, and its position in the file (the page index of a
 * workbook, the member index otherwise). */
struct input_part {
    std::string name;
    int index;
};

/* Lists the parts of copy_request's input file (sheets of a workbook; members or tables
 * otherwise) into parts, opening and closing the file on the program's environment. The number
 * of parts; 0 for a format without parts (parts then holds one empty name); -1 after an error
 * message when the file cannot be opened. */
int list_input_parts(std::vector<input_part> &parts);

/* 1 when name matches pattern, else 0. '*' matches any run of characters, none included; '?'
 * one character; any other pattern character must equal the name's character turned to upper
 * case (so a pattern made by normalize_part_pattern matches without regard to case). An empty
 * name matches only "*" and the empty pattern; an empty pattern only the empty name. */
int match_part_name(const char *name, const char *pattern);

/* Turns pattern to upper case, in place, and rewrites each run of '*' and '?' as its '?'
 * characters followed by one '*' when the run held a '*'. */
void normalize_part_pattern(char *pattern);

/* The files that copy_request's input wildcard names, sorted, opened later by their real names;
 * NULL after "Sorry, no files found for spec: %s" (counted) when there are none. The caller frees
 * the list. Shared by the batch transfer and the wildcard compare. */
file_list *list_wildcard_inputs(void);

/* What a statement over a wildcard (the batch transfer, the wildcard compare) works through:
 * the files that match the input, the folders of the inputs and of the outputs, and the input
 * table as a normalised part pattern ("" when the input table holds no pattern). */
struct wildcard_run {
    char pattern[COPY_TEXT_SIZE];
    file_list *list;
    std::string in_folder;
    std::string out_folder;
    bool worksheet; /* the parts are worksheet pages, named to the engine by number */
};

/* Starts run on copy_request: the pattern when member_wildcard is set, every message shown
 * unless -q or -Q were given, the file list (list_wildcard_inputs) and the folders. false when
 * no file matches (reported). */
bool start_wildcard_run(wildcard_run &run);

/* Ends run: the types file is forgotten unless kept, the drop/keep text released (it served
 * every transfer or compare of the run), the list freed. */
void end_wildcard_run(wildcard_run &run);

/* The output base name of one part of file base: the part's name, after "base_" when the run
 * has more than one file. */
std::string part_output_base(const wildcard_run &run, const std::string &base, const input_part &part);

/* The input table that names part to the engine: its page number from 1 on a worksheet, else
 * its name. */
std::string part_table(const wildcard_run &run, const input_part &part);

/* Longest output base name made by the batch, in bytes. */
#define SAFE_NAME_MAX 255

/* Makes name safe to use as the base name of an output file in the output folder: '/', '\\'
 * and control characters (below 0x20, and 0x7F) become '_', every '.' of a run of two or more
 * dots becomes '_', and a leading '.' becomes '_'. The result goes to out (size bytes).
 * 0 when name was already safe, 1 when it was changed, -1 when it cannot be made safe (NULL or
 * empty, or longer than SAFE_NAME_MAX or than out can hold); out is then "". Reports nothing. */
int make_safe_output_name(const char *name, char *out, size_t size);

#endif
