/* transfer_state.cpp - the shared state of the transfer road. */
#include "gui/workflow/transfer_state.h"

// Holds the flags and counts that the stages of a transfer share. is_cancel_requested is atomic
// because the record loop's thread reads it while the GUI thread may set it.
int i_in_format_chosen = 0;
int i_input_open = 0;
int i_out_format_chosen = 0;
int i_out_specified = 0;
int i_transfer_done = 0;
unsigned char is_out_from_dialog = 0;

int i_n_vars = 0;
int i_n_selected_vars = 0;
int i_n_checked_vars = 0;
int i_current_var = -1;
int i_types_changed = 0;
int is_selection_changed = 0;
int i_n_members = 0;
int i_case_counter = 0;

std::atomic<unsigned char> is_transfer_running{0};
std::atomic<unsigned char> is_cancel_requested{0};
unsigned char is_optimized_manually = 0;
int i_close_pending = 0;
