/* transfer_state.h - the state of the transfer road that the workflow's parts share: what is
 * chosen and open, the Variables page's counts, and the flags of a running transfer. The run's
 * loop works on a worker thread, so the two flags it reads while running are atomic. */
#ifndef QX_GUI_TRANSFER_STATE_H
#define QX_GUI_TRANSFER_STATE_H

#include <atomic>

extern int i_in_format_chosen;  /* an input format is chosen: "Browse" enabled */
extern int i_input_open;        /* 0 no dictionary, 1 a dictionary read, 2 after the lock notice */
extern int i_out_format_chosen; /* an output format is chosen */
extern int i_out_specified;     /* an output file or table is named */
extern int i_transfer_done;     /* a transfer ended since the last Reset */
extern unsigned char is_out_from_dialog;

extern int i_n_vars;            /* variables of the dictionary read last */
extern int i_n_selected_vars;   /* selected variables, as last counted */
extern int i_n_checked_vars;    /* check marks in the variable list */
extern int i_current_var;       /* the variable shown on the Variables page, -1 none */
extern int i_types_changed;     /* a target type was changed by hand since the read */
extern int is_selection_changed;
extern int i_n_members;
extern int i_case_counter;      /* cases moved by the running or last transfer */

extern std::atomic<unsigned char> is_transfer_running;
extern std::atomic<unsigned char> is_cancel_requested;
extern unsigned char is_optimized_manually;
/* The window was asked to close while a transfer, an optimisation or a reading ran: it closes
 * when that ends. */
extern int i_close_pending;

#endif
