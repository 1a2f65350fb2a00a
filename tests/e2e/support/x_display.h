// Test support: the X server as a window manager or a user's tool sees it, read through Xlib from the
// test process itself, outside the host.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::testing {

using XWindowId = unsigned long;

struct XGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The WM_NORMAL_HINTS sizes a window announces; absent members were not announced.
struct XSizeHints {
    std::optional<std::pair<int, int>> minimum;
    std::optional<std::pair<int, int>> maximum;
};

class XDisplay {
  public:
    // Connects to $DISPLAY, or returns null when there is no X server to talk to.
    static std::unique_ptr<XDisplay> open();
    ~XDisplay();

    // The size of the first screen.
    XGeometry screen() const;

    // Top-level windows that process `pid` has mapped (its _NET_WM_PID), in stacking order.
    std::vector<XWindowId> mappedWindowsOf(pid_t pid) const;

    // Position on the screen and size of the window's client area.
    XGeometry geometry(XWindowId window) const;

    // A text property such as "WM_WINDOW_ROLE" or "_NET_WM_NAME"; nothing when unset.
    std::optional<std::string> textProperty(XWindowId window, char const* name) const;

    XSizeHints sizeHints(XWindowId window) const;

    // A property of 32-bit cardinals such as "_NET_WM_ICON"; empty when unset.
    std::vector<unsigned long> cardinalsProperty(XWindowId window, char const* name) const;

    // The window that has the keyboard focus.
    XWindowId focusedWindow() const;

    // True for windows that bypass the window manager, such as menus.
    bool isOverrideRedirect(XWindowId window) const;

    // Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW).
    void requestClose(XWindowId window) const;

  private:
    explicit XDisplay(void* display) : m_display(display) {}
    void* m_display;
};

} // namespace host::testing
