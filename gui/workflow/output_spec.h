/* output_spec.h - the output side of a transfer and its history of folders. */
#ifndef QX_GUI_OUTPUT_SPEC_H
#define QX_GUI_OUTPUT_SPEC_H

class Dravonel10;

void gm_output_file_dialog(Dravonel10 *p_mform);
/* Fills the output-format choice with the outputs the current input allows, the stored output
 * format chosen. */
void gm_fill_output_types(Dravonel10 *p_mform);

#endif
