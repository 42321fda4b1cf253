/* not_built.cpp - how the program says that a feature is not built yet. */
#include "gui/workflow/not_built.h"

#include "gui/shell/message_helpers.h"

void route_not_built(Dravonel10 *p_mform, const wchar_t *feature, int asked_by_user)
{
    if (asked_by_user)
        show_info(p_mform, L"%s is not built yet in this version of Dravonel.", feature);
    else
        log_internal(p_mform, L"Not built yet: %s", feature);
}
