// Reading windows and sending close requests through Xlib.
#include "tests/e2e/support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::testing {

namespace {

// Turns the stored untyped handle back into Xlib's Display.
Display* asDisplay(void* display) {
    return static_cast<Display*>(display);
}

// One window property as Xlib returns it: 8-bit items as bytes, 32-bit items as longs.
struct Property {
    int format = 0;
    std::vector<long> items;
    std::string bytes;
};

std::optional<Property> readProperty(Display* display, Window window, char const* name, Atom type) {
    // only_if_exists is True: a name never interned on this server means no window can carry the
    // property, so nothing is read.
    Atom const property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 1 << 20 32-bit units from offset 0 without deleting the property; `type` may be
    // AnyPropertyType.
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actualType, &format, &count, &remaining,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    Property read{format, {}, {}};
    // With format 32, Xlib hands back each item as a long even where long is 64 bits, hence the
    // long pointer.
    if (format == 32) {
        auto const* items = reinterpret_cast<long const*>(data);
        read.items.assign(items, items + count);
    } else if (format == 8) {
        read.bytes.assign(reinterpret_cast<char const*>(data), count);
    }
    XFree(data);
    return read;
}

// Windows come and go while the tests look at them (the toolkit makes short-lived ones of its own): a
// request about a window that has just gone fails with BadWindow, which Xlib's default handler would
// answer by ending the test process. The failed request's result says enough.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

std::unique_ptr<XDisplay> XDisplay::open() {
    // The handler is process-wide and applies to every display opened here, so it is set before
    // opening.
    XSetErrorHandler(ignoreError);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<XDisplay>(new XDisplay(display));
}

XDisplay::~XDisplay() {
    XCloseDisplay(asDisplay(m_display));
}

XGeometry XDisplay::screen() const {
    Display* display = asDisplay(m_display);
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// Looks only at the root's direct children. A window counts when it is viewable and its
// _NET_WM_PID is a single 32-bit item equal to `pid`.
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
        auto const owner = readProperty(display, children[index], "_NET_WM_PID", XA_CARDINAL);
        if (owner && owner->format == 32 && owner->items.size() == 1 && owner->items.front() == pid)
            windows.push_back(children[index]);
    }
    // XQueryTree may leave `children` null when the root has no children.
    if (children)
        XFree(children);
    return windows;
}

XGeometry XDisplay::geometry(XWindowId window) const {
    Display* display = asDisplay(m_display);
    XWindowAttributes attributes{};
    // The result is not checked: for a window that is gone, the zeroed attributes give a width and
    // height of 0.
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Gives the window's origin in root coordinates: a window at (10, 20) inside a frame at (100,
    // 50) reports (110, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::optional<std::string> XDisplay::textProperty(XWindowId window, char const* name) const {
    auto const property = readProperty(asDisplay(m_display), window, name, AnyPropertyType);
    // Any property type is accepted as long as its items are 8-bit, so both STRING and UTF8_STRING
    // are read.
    if (!property || property->format != 8)
        return std::nullopt;
    return property->bytes;
}

XSizeHints XDisplay::sizeHints(XWindowId window) const {
    // Both bounds stay empty when the window has no normal hints, and each one is filled only when
    // its flag is set.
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

std::vector<unsigned long> XDisplay::cardinalsProperty(XWindowId window, char const* name) const {
    std::vector<unsigned long> values;
    if (auto const property = readProperty(asDisplay(m_display), window, name, XA_CARDINAL)) {
        // Xlib sign-extends the 32-bit items into its longs.
        for (long item : property->items)
            values.push_back(static_cast<unsigned long>(item) & 0xffffffffu);
    }
    return values;
}

XWindowId XDisplay::focusedWindow() const {
    Window focused = 0;
    int revert = 0;
    // May also report None or PointerRoot instead of a real window.
    XGetInputFocus(asDisplay(m_display), &focused, &revert);
    return focused;
}

bool XDisplay::isOverrideRedirect(XWindowId window) const {
    XWindowAttributes attributes{};
    // False for a window that is gone, since the attributes call then fails.
    return XGetWindowAttributes(asDisplay(m_display), window, &attributes) && attributes.override_redirect;
}

void XDisplay::requestClose(XWindowId window) const {
    Display* display = asDisplay(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // Atoms are created if missing (only_if_exists False); a WM_PROTOCOLS message carrying
    // WM_DELETE_WINDOW is the standard ICCCM request for a client to close a window.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the window itself with an empty event mask, which delivers it to the client that
    // created the window; XFlush sends it at once, since nothing else here may flush.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace host::testing
