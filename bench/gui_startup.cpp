/* gui_startup.cpp - how long qx32w takes from its start to its main window on the screen, and
 * its peak memory then: starts the program (argument 1) in a fresh HOME, watches the X display
 * for a viewable top-level window titled "Dravonel", reads the process's peak resident memory
 * (VmHWM), ends it, and prints "<milliseconds> <peak MB>". Run inside an X display (xvfb-run).
 */
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool viewable_window(Display *display, Window window, int depth)
{
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        const bool match = std::strcmp(name, "Dravonel") == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable)
            return true;
    }
    if (depth > 2)
        return false;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; i++)
        found = viewable_window(display, children[i], depth + 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

double peak_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gui_startup QX32W HOME\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "gui_startup: no X display\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", argv[2], 1);
        execl(argv[1], argv[1], static_cast<char *>(nullptr));
        _exit(127);
    }
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        shown = viewable_window(display, DefaultRootWindow(display), 0);
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double mb = peak_mb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    if (!shown) {
        std::fprintf(stderr, "gui_startup: no main window within 30 s\n");
        return 1;
    }
    std::printf("%.0f %.1f\n", ms, mb);
    return 0;
}
