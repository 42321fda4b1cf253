/* help_texts.cpp - the fixed texts of the help topics, one message per entry. */
#include "qx/commands/help_texts.h"

const char *const help_help_lines[] = {
    "\nFor further help type:",
    "\nhelp commands\t For help on the root Dravonel commands",
    "help copy    \t For help on copying one format to another",
    "help formats\t For help on the formats you can transfer",
    "help set\t For help on 'setting' options",
    "help odbc   \t For help on setting up ODBC transfers",
    "help running \t For help on running QX from a shortcut or an OS prompt\n",
    nullptr,
};

const char *const commands_help_lines[] = {
    "\ncopy (cp)    \t Moves a file from one format to another (type \"help copy\")",
    "ex fn          \t Executes the Dravonel commands stored in the file, fn",
    "quit (q)       \t Returns to the operating system",
    "cd dir         \t Changes the default directory to dir",
    "d:             \t Changes the default drive to d",
    "dir spec       \t Prints a directory of the files matching spec",
    "dos cmd p1..pn \t Executes a dos command (e.g. 'dos pkzip my.zip new.sd2')",
    "log using fn   \t Logs QX commands and results to a file, fn\n",
    nullptr,
};

const char *const copy_help_lines[] = {
    "To move data from one format to another type:\n",
    "\t copy file1.ex1 file2.ex2 [/y] [/o] \n",
    "where ex1 and ex2 are proper extensions for the filetypes.\n",
    "If the extensions are non-standard or not relevent (e.g. for ODBC),",
    "the filenames can be proceded by a 'tag.'  Type 'help formats' ",
    "for the tags and extensions.",
    "\nThe switch 'y' overrides the file-overwrite prompt.",
    "The switch 'o' optimizes the target types of the output file.",
    "\nFor example:\n",
    "\"copy in.xls out.sd2\" copies an Excel worksheet to a SAS data file",
    "\"copy excel in.xxx out.sd2\" does this as well, but compensates",
    "                            for the non-standard extension, xxx.",
    nullptr,
};

const char *const odbc_help_lines[] = {
    "To move data from an ODBC data source use the dbr and dbw commands first",
    "These are followed by a parameter and a value.",
    "The parameters are:  datasource,user,password,table,server,sql,connstr.",
    "\nA dbr or dbw statement with a 'table' parameter must generally preceed ",
    "a copy command.  A for a simple ODBC transfer from a database to SAS type:",
    "\n\t dbr table mytab",
    "\t copy odbc outfile.sd2\n",
    "You will be prompted for whatever additional information is required.",
    "See the manual or online help for techniques to save that information ",
    "for future batch jobs, so that you will not need to be prompted again.",
    nullptr,
};

const char *const running_help_lines[] = {
    "You can run transfers from the command line, a batch file or a shortcut",
    "by typing 'qx' followed by your file names.",
    "\nThe syntax and parameters are identical to the Dravonel copy command.",
    "For example, to copy a worksheet to a Stata file:",
    "\n\tqx my.wk1 out.dta /y ",
    "\nThe /y switch overrides prompting for permission if the output file exists.",
    "\nYou can also execute a file of commands (named with an .qxc extension).",
    "For example:",
    "\n\tqx weekly.qxc\n",
    "is equivalent to typing 'ex weekly' at the command line.",
    nullptr,
};
