/* run_program.h - the Run Program tab's host for a qx started on a command file. */
#ifndef QX_GUI_RUN_PROGRAM_H
#define QX_GUI_RUN_PROGRAM_H

class Dravonel10;

/* Ends a running qx; nothing when none runs. */
void gm_stop_program(Dravonel10 *p_mform);

#endif
