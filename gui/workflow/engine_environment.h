/* engine_environment.h - the one engine environment of the windowed program, its question and
 * information callbacks, and the engine's message filter kept in step with the Log tab. */
#ifndef QX_GUI_ENGINE_ENVIRONMENT_H
#define QX_GUI_ENGINE_ENVIRONMENT_H

#include "engine/qxengn32.h"

class Dravonel10;

/* The record the engine reads live: [0] continue after format errors, [1] continue without the
 * format file, [2] the classes of messages wanted. */
extern info_filter gui_info_filter;
/* The mask last chosen with the Log tab's level buttons. */
extern int i_info_mask;
/* Set when the user refuses to overwrite an existing output; the transfer run reads it. */
extern unsigned char is_overwrite_declined;

/* 0, or -1 when no environment could be opened (reported with an error box). */
int gm_open_environment(Dravonel10 *p_mform);
/* close_engine 1 closes the engine's files and the environment; always deletes the log chain
 * with its four targets. */
void gm_close_environment(Dravonel10 *p_mform, int close_engine);

int gm_on_engine_question(int kind, const char *name, int what, void *context);
int gm_on_engine_info(int kind, const char *text, int flags, void *context);

void gm_set_question_mode(Dravonel10 *p_mform);
/* Each acts only when its own Log-tab button is on. */
void gm_set_msg_level_all(Dravonel10 *p_mform);
void gm_set_msg_level_warn(Dravonel10 *p_mform);
void gm_set_msg_level_err(Dravonel10 *p_mform);

#endif
