/* not_built.cpp - the workflow's features that are not built yet, and how the program says so.
 */
#include "gui/workflow/not_built.h"

#include "gui/shell/message_helpers.h"
#include "gui/workflow/format_catalogue.h"
#include "gui/workflow/input_spec.h"
#include "gui/workflow/output_spec.h"
#include "gui/workflow/transfer_button.h"
#include "gui/workflow/update_check.h"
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

void gm_check_for_updates(Dravonel10 *p_mform, int forced)
{
    route_not_built(p_mform, L"The check for updates", forced);
}

void gm_copy_version_info(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Copying the version information", 1);
}
