/* system_inventory.h - what a problem report adds to the internal log about the program and the
 * machine: the error log's header (time, component versions, system, processors, environment),
 * the domain line and the hardware line, and the user's mail address for the report form. */
#ifndef QX_GUI_SYSTEM_INVENTORY_H
#define QX_GUI_SYSTEM_INVENTORY_H

#include <wx/string.h>

class Dravonel10;

#define INVENTORY_BUFFER_SIZE 4096

void report_write_error_log_header(Dravonel10 *p_mform);
void log_environment_variables();
void log_env_var(const wchar_t *name, const wchar_t *label);
void log_domain_role_info();
/* Appends "|value" for the class's "Vendor" and "Name" values to buffer (INVENTORY_BUFFER_SIZE
 * bytes, zero-terminated); *status 0 or the failure code, which is also logged. */
void wmi_query_class(Dravonel10 *p_mform, const wchar_t *class_name, int *status, char *buffer);
void read_default_mail_account(wxString *out);
/* Keeps only the bytes 0x21..0x7A of text, in place; their number. */
int squeeze_printable(char *text);

/* The current moment as the engine writes dates in the report ("%B %d, %Y at %h:%0M %p"). */
wxString report_now_text();

#endif
