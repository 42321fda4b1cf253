/* command_functions.h - the functions the dispatcher routes command words to, gathered from the
 * headers of the files that implement them.
 */
#ifndef QX_COMMAND_FUNCTIONS_H
#define QX_COMMAND_FUNCTIONS_H

#include <cstdint>
#include <cstdio>

#include "format_entry.h"

/* The format table with its lookup, and the copy statement's parser. */
#include "copy_statement.h"
#include "format_table.h"

/* The transfer (or batch) that copy_request describes. */
#include "transfer.h"

/* comp and tcompw; tcomp and bcomp. */
#include "data_compare.h"
#include "text_compare.h"

/* combine: stacks the files of a wildcard specification into one output. */
#include "combine.h"

/* Listings of a data file's variables and tables: varlab, vars, tables. */
#include "listings.h"

/* dbr, dbw and the ODBC data-source listing. */
#include "db_commands.h"

/* help [TOPIC [ARGUMENT]]. */
#include "help.h"

/* The gen statement's generator and the type changes of a transfer. */
#include "test_data.h"
#include "type_changes.h"

#endif
