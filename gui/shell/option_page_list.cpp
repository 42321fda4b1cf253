/* option_page_list.cpp - the 23 option pages. The title of page 8 keeps its trailing blank; the
 * two Advanced ODBC pages share one help topic; only the Default Directories page does not pass
 * transfers on to its inner panels. */
#include "gui/shell/option_page_list.h"

#include "gui/shell/dravonel10.h"

const option_page_entry option_page_list[OPTION_PAGE_COUNT] = {
    {"General Options", ID_P_O_GENERAL, "p_o_General", 50, true, &Dravonel10::build_general_page},
    {"User-Missing Values", ID_P_O_MISS_VAL, "p_o_MissVal", 51, true, &Dravonel10::build_user_missing_page},
    {"Date/Time Formats - Reading", ID_P_O_DATETIME_READ, "p_o_DateTime_Read", 52, true, &Dravonel10::build_date_read_page},
    {"Date/Time Formats - Writing", ID_P_O_DATETIME_WRITE, "p_o_DateTime_Write", 53, true, &Dravonel10::build_date_write_page},
    {"Encoding Options", ID_P_O_ENCODING1, "ID_P_O_ENCODING1", 54, true, &Dravonel10::build_encoding_page},
    {"ODBC/Access Options", ID_P_O_PREFERENCES_1, "p_o_Preferences_1", 55, true, &Dravonel10::build_odbc_access_page},
    {"ASCII/Text File Read", ID_P_O_ASCII_READ, "p_o_AsciiRead", 56, true, &Dravonel10::build_ascii_read_page},
    {"ASCII/Text File Write", ID_P_O_ASCII_WRITE, "p_o_AsciiWrite", 57, true, &Dravonel10::build_ascii_write_page},
    {"SAS Value Labels - Reading ", ID_P_O_SAS_VAL_READ, "p_o_SAS_ValRead", 58, true, &Dravonel10::build_sas_vl_read_page},
    {"SAS Value Labels - Writing", ID_P_O_SAS_VAL_WRITE, "p_o_SAS_ValWrite", 59, true, &Dravonel10::build_sas_vl_write_page},
    {"Worksheets", ID_P_O_INPUT_WKS, "p_o_InputWks", 60, true, &Dravonel10::build_worksheets_page},
    {"JMP Options", ID_P_O_JMP, "p_o_Jmp", 61, true, &Dravonel10::build_jmp_page},
    {"R and SPLUS Options", ID_P_O_R_SPLUS, "p_o_R_Splus", 62, true, &Dravonel10::build_r_splus_page},
    {"RATS Options", ID_P_O_RATS, "p_o_RATS", 63, true, &Dravonel10::build_rats_page},
    {"Output Options (1)", ID_P_O_SAS_OUTPUT_OPT, "p_o_SAS_OutputOpt", 64, true, &Dravonel10::build_page_itself},
    {"Output Options (2)", ID_P_O_OUTPUT_OPT_2, "ID_P_O_OUTPUT_OPT_2", 65, true, &Dravonel10::build_output2_page},
    {"User Interface Options", ID_P_O_PREFERENCES, "p_o_Preferences", 66, true, &Dravonel10::build_user_interface_page},
    {"Default Directories", ID_P_O_PREFERENCES_2, "p_o_Preferences_2", 67, false, &Dravonel10::build_page_itself},
    {"Data Viewer Options", ID_P_O_DATA_VIEWER, "p_o_Data_Viewer", 68, true, &Dravonel10::build_data_viewer_page},
    {"Dravonel Program Generation", ID_P_O_PROG_GEN, "p_o_Prog_Gen", 69, true, &Dravonel10::build_program_generation_page},
    {"Automatic Transfer Logging", ID_P_O_AUTO_TRANS_LOG, "ID_P_O_AUTO_TRANS_LOG", 70, true, &Dravonel10::build_transfer_logging_page},
    {"Advanced ODBC Options - Reading", ID_P_EXT_SETTINGS, "ID_P_EXT_SETTINGS", 71, true, &Dravonel10::build_page_itself},
    {"Advanced ODBC Options - Writing", ID_PANEL9, "ID_PANEL9", 71, true, &Dravonel10::build_page_itself},
};
