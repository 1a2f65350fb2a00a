// Finding a process's client windows: the whole window tree walked, each window's _NET_WM_PID read.
#include "tests/e2e/support/client_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::testing {

namespace {

// Reads at most one item of _NET_WM_PID without deleting it, and counts the window as owned only
// when exactly one 32-bit CARDINAL is returned and it equals `pid`. Xlib hands back format-32 data
// as an array of long, hence the unsigned long read. A window without the property, or with
// another type, gives false. The returned data is freed whether or not it matched.
bool ownedBy(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool owned = false;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data && format == 32 && count == 1)
        owned = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data)
        XFree(data);
    return owned;
}

// Depth first: each child is checked, then descended into, so client windows below a window
// manager's frames are found too. When XQueryTree fails, for example because the window has gone,
// that branch is skipped.
void walk(Display* display, Window window, Atom pidAtom, pid_t pid, std::vector<XWindowId>& found) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned index = 0; index < count; ++index) {
        if (ownedBy(display, children[index], pidAtom, pid))
            found.push_back(children[index]);
        walk(display, children[index], pidAtom, pid, found);
    }
    if (children)
        XFree(children);
}

// Swallows every X error, such as BadWindow for a window destroyed in the middle of the walk.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

// Uses a connection of its own to the default display and returns an empty list when none can be
// opened.
std::vector<XWindowId> clientWindowsOf(pid_t pid) {
    std::vector<XWindowId> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    // A window may go while the tree is walked.
    auto const previous = XSetErrorHandler(ignoreErrors);
    walk(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WM_PID", False), pid, found);
    // Flushes the requests and waits for their errors while ignoreErrors is still installed, so
    // late BadWindow errors never reach the previous handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

// Returns the first match in walk order, or 0 when no window of `pid` has that role.
XWindowId clientWindowWithRole(XDisplay const& display, pid_t pid, std::string const& role) {
    for (XWindowId window : clientWindowsOf(pid)) {
        if (display.textProperty(window, "WM_WINDOW_ROLE") == role)
            return window;
    }
    return 0;
}

} // namespace host::testing
