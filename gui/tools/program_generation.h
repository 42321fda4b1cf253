/* program_generation.h - the command file of the main window's current transfer: built from the
 * window's state when the output is opened, kept in the window (m_gen_prog_lines), written on
 * request and by "Save Program". */
#ifndef QX_GUI_PROGRAM_GENERATION_H
#define QX_GUI_PROGRAM_GENERATION_H

#include <wx/string.h>

#include "gui/tools/command_file.h"

class Dravonel10;

/* The transfer as the window holds it now: formats, files, tables, the engine's variables,
 * selection and changed types, the where text, the log and option settings. */
transfer_description gm_describe_transfer(Dravonel10 *p_mform);

/* Sets the file name and mode (0 the user's file, 1 the problem report's) and puts the command
 * file of description into m_gen_prog_lines in place of what it held. A name the command
 * processor could not read back stops it with an error box naming it: the list is left as it
 * was and the result is -1; else 0. */
int gm_generate_program_from(Dravonel10 *p_mform, const transfer_description &description,
                             const wxString &name, int mode);
/* The same for the window's current transfer (gm_describe_transfer). */
int gm_generate_program(Dravonel10 *p_mform, const wxString &name, int mode);

/* Writes m_gen_prog_lines to wxs_gen_prog_name: asks before overwriting in mode 0 when the
 * option says so; reports a file it cannot create or write. */
void gm_write_program_file(Dravonel10 *p_mform);

/* "Save Program": asks for a name and writes the command file of the last transfer there. */
void gm_save_program_dialog(Dravonel10 *p_mform);

/* Writes the option dump "qx_dump_opt.txt" into the per-user settings folder; a file that
 * cannot be written is passed over. */
void gm_dump_options(Dravonel10 *p_mform);

#endif
