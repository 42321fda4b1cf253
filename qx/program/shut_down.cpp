/* shut_down.cpp - the end of a run: log, engine and command files closed, the exit status. */
#include "qx/program/shut_down.h"

#include <stdio.h>
#include <stdlib.h>

#include "qx/language/command_files.h"
#include "qx/language/log_file.h"
#include "qx/language/messages.h"
#include "qx/program/qx_globals.h"
#include "engine/qxengn32.h"

int exit_status(int code)
{
    if (code == 0) return 0;
    if (code <= -255) return 1;
    int status = code & 0xFF;
    return status != 0 ? status : 1;
}

void shut_down(void)
{
    if (log_file != NULL) close_log();
    QX_CloseEnvironment(engine_env);
    QX_EngineControl(0, QXC_SHUTDOWN, 0, 0);
    close_all_command_files();
    fflush(stdout);
    fflush(stderr);
    exit(exit_status(exit_code));
}
