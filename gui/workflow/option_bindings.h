/* option_bindings.h - the validators that tie a control of the main window to one option
 * record, and the table of which control edits which record. Three kinds: check (a check box and
 * the record's 0/1 value), number (a choice's selection or a spin control's number and the
 * record's value) and text (a text control's text, or a choice's selected entry, and the
 * record's bound text). Indexes are range-checked: a value a choice cannot show leaves it
 * without a selection, and a choice without a selection leaves the value as it was. */
#ifndef QX_GUI_OPTION_BINDINGS_H
#define QX_GUI_OPTION_BINDINGS_H

#include <cstdint>

class wxString;
class wxValidator;
class wxWindow;
struct option_record;

/* BIND_CODE: the control shows a conversion of the record that code moves both ways (the SAS
 * data representation's item is the value less 1); it carries no validator. */
enum binding_kind { BIND_CHECK, BIND_NUMBER, BIND_TEXT, BIND_CODE };

struct option_binding {
    const char *window;   /* window name of the control */
    int engine_record;    /* engine record index, or -1 for a row of the GUI table */
    const char *gui_name; /* name of the GUI row when engine_record is -1 */
    binding_kind kind;
};

/* Every fixed binding of the main window. */
extern const option_binding option_binding_table[];
extern const int option_binding_count;

/* The record a binding edits, null when there is none. */
option_record *binding_record(const option_binding &binding);
/* The GUI row called name, null when there is none. */
option_record *gui_option_by_name(const char *name);

wxValidator *int_check_validator(int32_t *value);
wxValidator *int_number_validator(int32_t *value);
wxValidator *text_validator(wxString *text);

/* Attaches the validator of binding to control; false when the control's class cannot carry
 * that kind. */
bool bind_control(wxWindow *control, const option_binding &binding);

#endif
