/* command_functions.h - the functions the dispatcher routes command words to, gathered from the
 * headers of the files that implement them.
 */
#ifndef QX_COMMAND_FUNCTIONS_H
#define QX_COMMAND_FUNCTIONS_H

#include <cstdint>
#include <cstdio>

#include "qx/transfers/format_entry.h"

/* The format table with its lookup, and the copy statement's parser. */
#include "qx/transfers/copy_statement.h"
#include "qx/transfers/format_table.h"

/* The transfer (or batch) that copy_request describes. */
#include "qx/transfers/transfer.h"

/* comp and tcompw; tcomp and bcomp. */
#include "qx/commands/data_compare.h"
#include "qx/commands/text_compare.h"

/* combine: stacks the files of a wildcard specification into one output. */
#include "qx/transfers/combine.h"

/* Listings of a data file's variables and tables: varlab, vars, tables. */
#include "qx/commands/listings.h"

/* dbr, dbw and the ODBC data-source listing. */
#include "qx/commands/db_commands.h"

/* help [TOPIC [ARGUMENT]]. */
#include "qx/commands/help.h"

/* The gen statement's generator and the type changes of a transfer. */
#include "qx/transfers/test_data.h"
#include "qx/transfers/type_changes.h"

#endif
