// Starting and ending a private X server and window manager.
#include "tests/e2e/support/private_desktop.h"

#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/tool_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace host::testing {

namespace {

// Upper bound on the time the server and the window manager each get to come up.
constexpr std::chrono::milliseconds kStartPatience{20000};

// Starts `argv` with standard output and error on /dev/null; `keep` stays open in the child.
pid_t spawn(std::vector<std::string> const& command, int keep = -1) {
    // The pointers borrow from `command`, which outlives the exec; the trailing null ends the list
    // that execvp expects.
    std::vector<char*> argv;
    for (auto const& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t const pid = fork();
    // The parent returns here with the child's id. A failed fork gives -1, which end() later
    // ignores.
    if (pid != 0)
        return pid;
    int const null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Clearing FD_CLOEXEC lets this one descriptor survive the exec, so the server can write its
    // display number into the pipe.
    if (keep >= 0)
        fcntl(keep, F_SETFD, 0);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the atexit handlers and stream flushes the child
    // copied from the test process.
    _exit(127);
}

void end(pid_t pid) {
    if (pid <= 0)
        return;
    // Asks with SIGTERM, then polls every 20 ms for up to five seconds before SIGKILL; either path
    // reaps the child so no zombie remains.
    kill(pid, SIGTERM);
    int status = 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(20000);
    }
}

} // namespace

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(WindowManager manager, std::string& why) {
    std::unique_ptr<PrivateDesktop> desktop(new PrivateDesktop());
    if (char const* previous = std::getenv("DISPLAY"))
        desktop->m_previousDisplay = previous;

    int ready[2];
    // O_CLOEXEC keeps the pipe out of every other child; spawn reopens only the write end, and
    // only for the server.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = "no pipe";
        return nullptr;
    }
    // The server picks a free display number itself and writes it to the pipe once it accepts clients.
    desktop->m_server = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1600x1200x24",
                               "-nolisten", "tcp"},
                              ready[1]);
    // Dropping the parent's write end means that a server which dies makes read return 0, ending
    // the loop early instead of waiting out the patience.
    close(ready[1]);
    std::string number;
    auto const deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{ready[0], POLLIN, 0};
        // A 100 ms poll timeout only rechecks the deadline.
        if (poll(&descriptor, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t const count = read(ready[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not start (is it installed?)";
        return nullptr;
    }
    // Keeps the text before the newline, so "99\n" gives ":99".
    desktop->m_display = ":" + number.substr(0, number.find('\n'));
    // Set in this process's own environment, so XOpenDisplay(nullptr) and every child started
    // later use the private server.
    setenv("DISPLAY", desktop->m_display.c_str(), 1);

    if (manager == WindowManager::Openbox) {
        desktop->m_windowManager = spawn({"openbox", "--sm-disable"});
        // A window manager announces itself on the root window once it manages the screen.
        bool const managing = HostProcess::waitUntil(
            [] {
                auto const property = toolOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
                return property && property->find("window id") != std::string::npos;
            },
            kStartPatience);
        // Returning null destroys the desktop, so its destructor ends the server already started
        // and restores DISPLAY.
        if (!managing) {
            why = "openbox did not start (is it installed?)";
            return nullptr;
        }
    }
    return desktop;
}

PrivateDesktop::~PrivateDesktop() {
    // The window manager ends first, while its server is still running.
    end(m_windowManager);
    end(m_server);
    if (m_previousDisplay)
        setenv("DISPLAY", m_previousDisplay->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace host::testing
