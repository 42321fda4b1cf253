/* copy_request.cpp - the one copy request, with its start values. */
#include "qx/transfers/copy_request.h"

copy_request_record copy_request = {
    .input_row = nullptr,
    .output_row = nullptr,
    .input_file = "",
    .output_file = "",
    .input_table = "",
    .output_table = "",
    .cell_range = "",
    .reference_file = "",
    .add_filename_column = 0,
    .optimize = 0,
    .optimize_given = 0,
    .open_output_only = 0,
    .overwrite = 0,
    .no_timing = 0,
    .compare_offset = 0,
    .optimizer_flags = 1u,
    .program_code_mask = 0,
    .compare_list_limit = 10000,
    .compare_tolerance = 0.0,
    .compare_error_limit = 10,
    .quiet_given = 0,
    .pause_at_end = 0,
    .skip_failed_files = 0,
    .stdout_mode = 0,
};
