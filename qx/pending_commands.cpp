/* pending_commands.cpp - placeholders for commands whose code is not in this build yet.
 *
 * Each reports "The %s command is not available yet" as an error and fails, so a command file
 * that uses one ends with a non-zero exit code instead of a silent success. Remove a function
 * here when its real code arrives.
 */
#include "pending_commands.h"

#include <strings.h>

#include "messages.h"
#include "option_commands.h"

namespace {

int not_available(const char *word)
{
    qx_message("The %s command is not available yet", word, 0x11);
    return -1;
}

} // namespace

int compare_command(int mode)
{
    return not_available(mode == 1 ? "tcompw" : "comp");
}

void combine_command(const char *, const char *, const char *, int, int, int, const char *)
{
    not_available("combine");
}

int varlab_command(const char *)
{
    return not_available("varlab");
}

int tables_command(const char *)
{
    return not_available("tables");
}

int vars_command(char **, int)
{
    return not_available("vars");
}

int db_command(int side, char **, int)
{
    return not_available(side == 2 ? "dbw" : "dbr");
}

void sources_command(void)
{
    not_available("sources");
}

/* Of the help topics only the option groups exist so far. */
void help_command(const char *topic, const char *argument)
{
    if (topic != nullptr && (strcasecmp(topic, "set") == 0 || strcasecmp(topic, "options") == 0)) {
        help_set(argument);
        return;
    }
    not_available("help");
}

int binary_compare(char **, int)
{
    return not_available("bcomp");
}

int compare_text_files(const char *, const char *, FILE *)
{
    return not_available("tcomp");
}
