/* transfer_run.h - one transfer of the windowed program: log header, output options, the
 * optimisation where it applies, the output opened, the records moved by a worker thread while
 * the window stays live under a progress dialog, the files closed and the summary. */
#ifndef QX_GUI_TRANSFER_RUN_H
#define QX_GUI_TRANSFER_RUN_H

class Dravonel10;
class wxProgressDialog;

/* 0 when the run came to its end (also stopped or cancelled), -1 when it failed or refused. */
int gt_run_transfer(Dravonel10 *p_mform);
void gt_set_output_options(Dravonel10 *p_mform);
void gt_set_rdata_frame_name(Dravonel10 *p_mform);
/* The output character set the option pages choose, or "system". */
const char *gm_output_charset_name();

/* The progress dialog of the running transfer or optimisation, null when none is up. */
extern wxProgressDialog *p_transfer_progress;
/* The result of the last run's record loop: 1 finished, 2 stopped, 3 failed. */
extern int i_last_run_end;

#endif
