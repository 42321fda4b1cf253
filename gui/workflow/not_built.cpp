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








void gm_check_for_updates(Dravonel10 *p_mform, int forced)
{
    route_not_built(p_mform, L"The check for updates", forced);
}

void gm_copy_version_info(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"Copying the version information", 1);
}
