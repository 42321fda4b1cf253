/* app_icon.h - the window icon, compiled in (32 x 32 pixels, XPM). */
#ifndef QX_GUI_APP_ICON_H
#define QX_GUI_APP_ICON_H

extern const char *const *const qx_ficon_xpm;

#endif
