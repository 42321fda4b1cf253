/* x11_windows.h - the top-level windows of other processes on the test's X display: found by
 * title, their place on the screen, and the keyboard focus given to them. */
#ifndef QX_TESTS_X11_WINDOWS_H
#define QX_TESTS_X11_WINDOWS_H

#include <string>

struct ScreenWindow {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

/* The first viewable top-level window whose title contains title_part, or id 0. */
ScreenWindow find_screen_window(const std::string &title_part);
/* Asks window to close as a window manager's close box does (WM_DELETE_WINDOW). */
void close_screen_window(const ScreenWindow &window);
/* Gives window the keyboard focus and puts the pointer inside it. */
void focus_screen_window(const ScreenWindow &window);



/* The screen's pixels in a rectangle as RGB bytes, read from the X server; empty on failure. */
std::string grab_screen_rgb(int x, int y, int width, int height);
#endif
