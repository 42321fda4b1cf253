/* command_functions.h - the functions the dispatcher routes command words to, gathered from the
 * headers of the files that implement them.
 */
#ifndef QX_COMMAND_FUNCTIONS_H
#define QX_COMMAND_FUNCTIONS_H

#include <cstdint>
#include <cstdio>

#include "qx/format_entry.h"

/* The format table with its lookup, and the copy statement's parser. */
#include "qx/copy_statement.h"
#include "qx/format_table.h"

/* The transfer (or batch) that copy_request describes. */
#include "qx/transfer.h"

/* comp and tcompw; tcomp and bcomp. */
#include "qx/data_compare.h"
#include "qx/text_compare.h"

/* combine: stacks the files of a wildcard specification into one output. */
#include "qx/combine.h"

/* Listings of a data file's variables and tables: varlab, vars, tables. */
#include "qx/listings.h"

/* dbr, dbw and the ODBC data-source listing. */
#include "qx/db_commands.h"

/* help [TOPIC [ARGUMENT]]. */
#include "qx/help.h"

/* The gen statement's generator and the type changes of a transfer. */
#include "qx/test_data.h"
#include "qx/type_changes.h"

#endif
