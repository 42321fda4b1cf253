/* Passwords inside texts that qx shows or logs: connection strings carry them as PWD= or
 * Password= keys, in any parameter (a data source named by a whole connection string too). */
#ifndef QX_LANGUAGE_PASSWORD_MASK_H
#define QX_LANGUAGE_PASSWORD_MASK_H

#include <string>

/* Stands for a password wherever one would be shown. */
#define QX_PASSWORD_MASK "********"

/* The text with the value of each PWD= and PASSWORD= key (any case, at the start, after ';',
 * a blank or a quote) replaced by the mask. A value runs to the next ';' or quote, or to its
 * closing brace when it begins with '{' (where "}}" stands for one brace). */
std::string mask_passwords(const char *text);

#endif
