/* not_built.cpp - the tools that are not built yet. */
#include "gui/tools/data_viewer.h"
#include "gui/workflow/not_built.h"

void gdv_show_viewer(Dravonel10 *p_mform, int)
{
    route_not_built(p_mform, L"The data viewer", 1);
}
