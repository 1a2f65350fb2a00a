// Finding a process's client windows.
#include "tests/e2e/support/client_windows.h"

#include "tests/e2e/support/tool_output.h"

#include <sstream>

namespace host::testing {

std::vector<XWindowId> clientWindowsOf(pid_t pid) {
    std::vector<XWindowId> windows;
    auto const listed = toolOutput({"xdotool", "search", "--pid", std::to_string(pid), ""});
    std::istringstream stream(listed.value_or(""));
    for (XWindowId window = 0; stream >> window;)
        windows.push_back(window);
    return windows;
}

XWindowId clientWindowWithRole(XDisplay const& display, pid_t pid, std::string const& role) {
    for (XWindowId window : clientWindowsOf(pid)) {
        if (display.textProperty(window, "WM_WINDOW_ROLE") == role)
            return window;
    }
    return 0;
}

} // namespace host::testing
