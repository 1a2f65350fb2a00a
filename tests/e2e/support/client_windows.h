// Test support: the client windows of a process wherever they sit in the window tree, so also below the
// frames a window manager puts around them.
#pragma once

#include "tests/e2e/support/x_display.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace host::testing {

// Windows that carry the process's id (_NET_WM_PID), mapped or not, anywhere in the window tree.
std::vector<XWindowId> clientWindowsOf(pid_t pid);

// The process's client window whose WM_WINDOW_ROLE is `role` (the host's window label), or 0.
XWindowId clientWindowWithRole(XDisplay const& display, pid_t pid, std::string const& role);

} // namespace host::testing
