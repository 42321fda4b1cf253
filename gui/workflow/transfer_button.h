/* transfer_button.h - the Transfer button and the logs a transfer writes. */
#ifndef QX_GUI_TRANSFER_BUTTON_H
#define QX_GUI_TRANSFER_BUTTON_H

class Dravonel10;

/* Starts a transfer; while one runs, asks it to stop. */
void gm_btn_goClick(Dravonel10 *p_mform);
/* Writes the Log tab's text to the file named in m_p_textctrl25 (macros expanded). */
void gm_save_log_as(Dravonel10 *p_mform);
/* With "Always write a log file" on, writes the user's transfer log beside the output. */
void gm_save_transfer_log(Dravonel10 *p_mform);

#endif
