/* control_ids.h - identifiers of the main window's frame, pages, Log-tab controls and menu
 * items. Every control with an identifier of its own carries the identifier's text as its
 * window name (ID_B_GO is named "ID_B_GO"), so tests and other code find it by that name. */
#ifndef QX_GUI_CONTROL_IDS_H
#define QX_GUI_CONTROL_IDS_H

enum {
    ID_DRAVONEL10 = 10001,
    ID_N_MAIN = 10002,
    ID_P_TRANSFER = 10003,
    ID_P_VARIABLES = 10026,
    ID_P_OBSERVATIONS = 10054,
    ID_HTMLWINDOW1 = 10057,
    ID_P_OPTIONS = 10062,
    ID_P_RUN_PROG = 10271,
    ID_P_LOG = 10282,
    ID_TCTRL_LOG = 10283,
    ID_RB_ERROR_ONLY = 10290,
    ID_RB_WARNS_ERRORS = 10291,
    ID_RB_ALL_MESS = 10292,
    ID_TEXTCTRL25 = 10293,
    ID_B_SAVE_LOG = 10294,
    ID_B_SEND_REPORT = 10295,
    ID_B_CLEAR_LOG = 10296,
    ID_B_HELP_LOG = 10297,
    ID_P_ABOUT = 10298,
    ID_STATUSBAR1 = 10314,

    ID_MENU_OPEN_INPUT = 10316,
    ID_MENU_SELECT_OUTPUT = 10317,
    ID_MENU_VIEWER = 10318,
    ID_MENU_TRANSFER = 10319,
    ID_MENU_RESET = 10320,
    ID_MENU_QUIT = 10321,
    ID_MENU_TAB_TRANSFER = 10322,
    ID_MENU_TAB_VARIABLES = 10323,
    ID_MENU_TAB_OBSERVATIONS = 10324,
    ID_MENU_TAB_OPTIONS = 10325,
    ID_MENU_TAB_RUN_PROGRAM = 10326,
    ID_MENU_TAB_LOG = 10327,
    ID_MENU_TAB_ABOUT = 10328,
    ID_MENU_HELP = 10329,
    ID_MENU_WEB_SITE = 10330,
    ID_MENU_CHECK_UPDATES = 10331,
    ID_MENU_ABOUT = 10333,

    ID_QX_SHOWFILE = 10201,
    ID_PANEL13 = 10202,
    ID_FONTCTRL = 10203,
    ID_TEXTCTRL48 = 10206
};

/* Notebook page indexes; the help context and the Tools menu rely on them. */
enum {
    PAGE_TRANSFER = 0,
    PAGE_VARIABLES = 1,
    PAGE_OBSERVATIONS = 2,
    PAGE_OPTIONS = 3,
    PAGE_RUN_PROGRAM = 4,
    PAGE_LOG = 5,
    PAGE_ABOUT = 6,
    PAGE_COUNT = 7
};

#endif
