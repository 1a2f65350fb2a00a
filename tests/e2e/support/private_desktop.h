// Test support: an X server of the test's own (Xvfb on a free display number), optionally with a window
// manager (openbox), so that tests that grab keys, own the clipboard, focus windows or maximise them
// disturb no other test running beside them. While it runs, this process's DISPLAY names it, so the
// programs the test starts and the tools it runs (xdotool, xprop, xclip) all talk to it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace host::testing {

// NotRunning rather than None, which Xlib defines as a macro.
enum class WindowManager { NotRunning, Openbox };

class PrivateDesktop {
public:
    // Starts the server (and the window manager, waiting until it manages the screen). Returns null with
    // `why` set when a program is missing or does not come up in time.
    static std::unique_ptr<PrivateDesktop> start(WindowManager manager, std::string& why);
    // Ends the window manager and the server (by their ids) and restores DISPLAY.
    ~PrivateDesktop();

    PrivateDesktop(PrivateDesktop const&) = delete;
    PrivateDesktop& operator=(PrivateDesktop const&) = delete;

    // ":<number>"
    std::string const& display() const { return m_display; }

private:
    PrivateDesktop() = default;

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::optional<std::string> m_previousDisplay;
};

} // namespace host::testing
