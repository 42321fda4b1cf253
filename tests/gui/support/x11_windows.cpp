/* x11_windows.cpp - a walk over the X window tree; without a window manager, the programs'
 * top-level windows are children of the root. */
#include "tests/gui/support/x11_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/uiaction.h>

namespace {
Display *display()
{
    static Display *shared = XOpenDisplay(nullptr);
    return shared;
}

bool title_of(Display *d, Window w, std::string &title)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        title = name;
        XFree(name);
        return true;
    }
    return false;
}

bool search(Display *d, Window w, const std::string &part, ScreenWindow &found, int depth)
{
    std::string title;
    XWindowAttributes attributes;
    if (title_of(d, w, title) && title.find(part) != std::string::npos &&
        XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable) {
        Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        found.id = w;
        found.x = x;
        found.y = y;
        found.width = attributes.width;
        found.height = attributes.height;
        found.viewable = true;
        return true;
    }
    if (depth > 2)
        return false;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return false;
    bool hit = false;
    for (unsigned i = count; i-- > 0 && !hit;)
        hit = search(d, children[i], part, found, depth + 1);
    if (children != nullptr)
        XFree(children);
    return hit;
}
} // namespace

ScreenWindow find_screen_window(const std::string &title_part)
{
    ScreenWindow found;
    Display *d = display();
    if (d != nullptr)
        search(d, DefaultRootWindow(d), title_part, found, 0);
    return found;
}

void close_screen_window(const ScreenWindow &window)
{
    Display *d = display();
    if (d == nullptr || window.id == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window.id, False, NoEventMask, &event);
    XFlush(d);
}

void focus_screen_window(const ScreenWindow &window)
{
    Display *d = display();
    if (d == nullptr || window.id == 0)
        return;
    XRaiseWindow(d, window.id);
    XSetInputFocus(d, window.id, RevertToPointerRoot, CurrentTime);
    XFlush(d);
    wxUIActionSimulator pointer;
    pointer.MouseMove(window.x + window.width / 2, window.y + window.height / 2);
}

std::string grab_screen_rgb(int x, int y, int width, int height)
{
    Display *d = display();
    if (d == nullptr || width <= 0 || height <= 0)
        return {};
    XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::string rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++) {
            const unsigned long pixel = XGetPixel(image, column, row);
            rgb += static_cast<char>((pixel & image->red_mask) >> 16);
            rgb += static_cast<char>((pixel & image->green_mask) >> 8);
            rgb += static_cast<char>(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    return rgb;
}
