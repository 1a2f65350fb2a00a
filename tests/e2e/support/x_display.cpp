// Reading windows and sending close requests through Xlib.
#include "tests/e2e/support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::testing {

namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

std::optional<unsigned long> cardinalProperty(Display* display, Window window, char const* name) {
    Atom const property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

} // namespace

std::unique_ptr<XDisplay> XDisplay::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<XDisplay>(new XDisplay(display));
}

XDisplay::~XDisplay() { XCloseDisplay(asDisplay(m_display)); }

XGeometry XDisplay::screen() const {
    Display* display = asDisplay(m_display);
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

std::vector<XWindowId> XDisplay::mappedWindowsOf(pid_t pid) const {
    Display* display = asDisplay(m_display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<XWindowId> windows;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned index = 0; index < count; ++index) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[index], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (cardinalProperty(display, children[index], "_NET_WM_PID") == static_cast<unsigned long>(pid))
            windows.push_back(children[index]);
    }
    if (children)
        XFree(children);
    return windows;
}

XGeometry XDisplay::geometry(XWindowId window) const {
    Display* display = asDisplay(m_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::optional<std::string> XDisplay::textProperty(XWindowId window, char const* name) const {
    Display* display = asDisplay(m_display);
    Atom const property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) != Success ||
        !data || format != 8) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

XSizeHints XDisplay::sizeHints(XWindowId window) const {
    XSizeHints result;
    ::XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(asDisplay(m_display), window, &hints, &supplied))
        return result;
    if (hints.flags & PMinSize)
        result.minimum = std::pair{hints.min_width, hints.min_height};
    if (hints.flags & PMaxSize)
        result.maximum = std::pair{hints.max_width, hints.max_height};
    return result;
}

bool XDisplay::isOverrideRedirect(XWindowId window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(asDisplay(m_display), window, &attributes) && attributes.override_redirect;
}

void XDisplay::requestClose(XWindowId window) const {
    Display* display = asDisplay(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace host::testing
