/* run_program.cpp - the Run Program host. Starting qx is not built yet, so no child can be
 * running and stopping finds nothing to end. */
#include "gui/tools/run_program.h"

#include "gui/shell/dravonel10.h"

void gm_stop_program(Dravonel10 *p_mform)
{
    if (p_mform == nullptr || p_mform->m_p_process == nullptr)
        return;
    p_mform->m_p_prog_is_running = 0;
}
