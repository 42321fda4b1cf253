/* not_built.cpp - the tools that are not built yet. */
#include "gui/tools/problem_report.h"
#include "gui/workflow/not_built.h"

void gm_send_error_report(Dravonel10 *p_mform)
{
    route_not_built(p_mform, L"The problem report", 1);
}
