/* copy_request.h - the record of the statement being run.
 *
 * One program-wide instance. The copy statement's parser fills it (formats, files, tables,
 * range, switches); the transfer, batch, combine and compare commands read it. The dispatcher
 * clears the selected rows and the file names after every copy, compare and combine statement
 * (clear_transfer_spec); the parser resets the per-statement fields at its start. The flags in
 * the last group stay once a switch sets them.
 */
#ifndef QX_COPY_REQUEST_H
#define QX_COPY_REQUEST_H

#include <cstdint>

#include "qx/transfers/format_entry.h"

/* Buffer sizes, terminator included. */
#define COPY_FILE_NAME_SIZE 288 /* input_file, output_file: at most 287 bytes */
#define COPY_TEXT_SIZE      260 /* tables, cell range, reference file: at most 259 bytes */

struct copy_request_record {
    const format_entry *input_row;  /* selected rows of the format table, NULL until found */
    const format_entry *output_row;
    char input_file[COPY_FILE_NAME_SIZE];
    char output_file[COPY_FILE_NAME_SIZE];
    char input_table[COPY_TEXT_SIZE];
    char output_table[COPY_TEXT_SIZE];
    char cell_range[COPY_TEXT_SIZE];
    char reference_file[COPY_TEXT_SIZE];

    /* 0 or 1; reset at the start of every parse */
    int add_filename_column;
    int optimize;
    int optimize_given;
    int open_output_only;
    int overwrite;
    int no_timing;
    int compare_offset;

    uint32_t optimizer_flags;    /* bit 0 use doubles, bit 1 -oc, bit 2 added by the transfer; starts 1 */
    int32_t program_code_mask;   /* 1 SAS, 2 SPSS, 4 Stata */

    /* read by the data-file compare only */
    int32_t compare_list_limit;  /* default 10000 */
    double compare_tolerance;    /* default 0 */
    int32_t compare_error_limit; /* default 10 */

    /* program-wide flags: once set by a switch they stay for the rest of the run */
    int quiet_given;
    int pause_at_end;
    int skip_failed_files;
    int stdout_mode;
};

/* The one instance, with the defaults above. */
extern copy_request_record copy_request;

#endif
