/* not_built.cpp - the workflow's features that are not built yet, and how the program says so.
 */
#include "gui/workflow/not_built.h"

#include "gui/shell/message_helpers.h"
#include "gui/workflow/character_sets.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/option_pages.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/versions.h"

void route_not_built(Dravonel10 *p_mform, const wchar_t *feature, int asked_by_user)
{
    if (asked_by_user)
        show_info(p_mform, L"%s is not built yet in this version of Dravonel.", feature);
    else
        log_internal(p_mform, L"Not built yet: %s", feature);
}

void gm_open_input_dialog(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Opening an input file", 1);
}

void gm_reset_input(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Resetting the input", 0);
}

void gm_output_file_dialog(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Selecting an output file", 1);
}

void gm_read_output_paths(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"The history of output folders", 0);
}

void gm_btn_goClick(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"The transfer", 1);
}

void gm_save_log_as(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Saving the log", 1);
}

void gm_save_transfer_log(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"The transfer log file", 0);
}

void gm_enable_map_to_extended(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"The missing-value options", 0);
}

void gm_enable_enc_error_limits(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The encoding-error options", 0);
}

void gm_enable_odbc_read_options(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The ODBC reading options", 0);
}

void gm_enable_odbc_write_options(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The ODBC writing options", 0);
}

int gm_set_rats_date_mode(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The RATS date options", 0);
    return 0;
}

int gm_set_gretl_label_mode(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The gretl label options", 0);
    return 0;
}

void gm_fill_charset_list(wxWindow *, int, wxChoice *, int)
{
    route_not_built(nullptr, L"The character-set lists", 0);
}

void gm_use_system_codepage_in(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The input character set", 0);
}

void gm_use_system_codepage_out(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The output character set", 0);
}
