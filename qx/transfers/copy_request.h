/* copy_request.h - the record of the statement being run.
 *
 * One program-wide instance. The copy statement's parser fills it (formats, files, tables,
 * range, switches); the transfer, batch, combine and compare commands read it. Their handlers
 * clear the selected rows and the file names after every copy, compare and combine statement
 * (clear_transfer_spec); the parser resets the per-statement fields at its start. The flags in
 * the last group stay once a switch sets them. Two switches of the statement are kept by the
 * language part, which reads them: -y and -Q (overwrite_without_asking, questions.h) and -m
 * (no_timing, log_file.h).
 */
#ifndef QX_COPY_REQUEST_H
#define QX_COPY_REQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qx/transfers/format_entry.h"
#include "engine/qxcodes.h"

/* Buffer sizes, terminator included. */
#define COPY_FILE_NAME_SIZE 288 /* input_file, output_file: at most 287 bytes */
#define COPY_TEXT_SIZE      260 /* tables, cell range, reference file: at most 259 bytes */

struct copy_request_record {
    const format_entry *input_row = nullptr; /* selected rows of the format table, NULL until found */
    const format_entry *output_row = nullptr;
    char input_file[COPY_FILE_NAME_SIZE] = "";
    char output_file[COPY_FILE_NAME_SIZE] = "";
    char input_table[COPY_TEXT_SIZE] = "";
    char output_table[COPY_TEXT_SIZE] = "";
    char cell_range[COPY_TEXT_SIZE] = "";
    char reference_file[COPY_TEXT_SIZE] = "";

    /* 0 or 1; reset at the start of every parse */
    int add_filename_column = 0;
    int optimize = 0;
    int optimize_given = 0;
    int open_output_only = 0;
    int compare_offset = 0;
    /* the position of input_table among the input's members when a batch chose it (members
     * may share a name), else -1 */
    int input_member_index = -1;

    uint32_t optimizer_flags = QXZ_USE_DOUBLES; /* QXZ_*: -of, -od, -oc; the transfer adds one */
    int32_t program_code_mask = 0;  /* 1 SAS, 2 SPSS, 4 Stata */

    /* read by the data-file compare only */
    int32_t compare_list_limit = 10000;
    double compare_tolerance = 0.0;
    int32_t compare_error_limit = 10;

    /* program-wide flags: once set by a switch they stay for the rest of the run */
    int quiet_given = 0;
    int pause_at_end = 0;
    int skip_failed_files = 0;
    int stdout_mode = 0;
};

/* The one instance, with the defaults above. */
extern copy_request_record copy_request;

/* Forgets the selected formats and file names of the copy request (after copy, compare and
 * combine statements). */
void clear_transfer_spec(void);

/* 1 when the copy request's output row is an output variant (FMT_VARIANT), else 0. */
int output_is_variant(void);

/* Copies text into a field of the request of size bytes; false (nothing copied) when it does
 * not fit. */
bool set_request_text(char *field, size_t size, const std::string &text);

/* The same for a statement's text: one that does not fit is refused with message (its "%s"
 * filled with shown), an error. */
bool store_request_text(char *field, size_t size, const char *text, const char *message, const char *shown);

#endif
