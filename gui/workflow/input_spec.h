/* input_spec.h - the input side of a transfer: format, file and its dictionary. */
#ifndef QX_GUI_INPUT_SPEC_H
#define QX_GUI_INPUT_SPEC_H

class Dravonel10;

/* Fills the input-format choice and restores the stored input format (restore 1). */
void gm_set_input_spec(Dravonel10 *p_mform, int restore);
/* The input file dialog, then the dictionary of the chosen file. */
void gm_open_input_dialog(Dravonel10 *p_mform);
/* Closes the input and clears every input-dependent control and state. */
void gm_reset_input(Dravonel10 *p_mform);

#endif
