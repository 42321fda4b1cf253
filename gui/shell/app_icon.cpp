/* app_icon.cpp - the window icon, from resources/qx_ficon.xpm. */
#include "gui/shell/app_icon.h"

#include "resources/qx_ficon.xpm"

const char *const *const qx_ficon_xpm = qx_ficon_xpm_image;
