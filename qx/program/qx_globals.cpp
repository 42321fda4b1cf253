/* qx_globals.cpp - the program-wide state of start-up. */
#include "qx/program/qx_globals.h"

int engine_env = -1;
transfer_settings program_transfer_settings = {};
info_filter program_info_filter = {};
char prompt_text[16] = "";
char program_folder[QX_FOLDER_SIZE] = "";
char help_file_path[QX_FOLDER_SIZE] = "";
void *console_window = nullptr;
int profile_active = 0;
int exit_code = 0;
