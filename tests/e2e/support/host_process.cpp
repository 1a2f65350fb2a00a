// Starting a host program, reading its output and waiting for it.
#include "tests/e2e/support/host_process.h"

#include "tests/e2e/support/tool_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// Read to copy the test's own environment into the child's.
extern char** environ;

namespace host::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Maps a wait status to one code; for example a SIGKILL (9) gives 137. Any other status gives
// nullopt, which callers turn into -1.
std::optional<int> exitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return std::nullopt;
}

} // namespace

// Merge order matters: the test's environment first, then NO_AT_BRIDGE, then the caller's entries,
// so a caller can override either. An empty value such as DISPLAY="" sets the variable to empty
// rather than removing it. The map also sorts the variables by name.
std::unique_ptr<HostProcess> HostProcess::start(std::string const& executable,
                                                std::vector<std::string> const& arguments,
                                                std::map<std::string, std::string> const& environment) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string const text = *entry;
        auto const equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // No accessibility bus on a test machine; the engine would wait for one. (Built from a character:
    // GCC 12 warns wrongly, -Wrestrict, about assigning the literal here.)
    merged.insert_or_assign("NO_AT_BRIDGE", std::string(1, '1'));
    for (auto const& [name, value] : environment)
        merged[name] = value;
    std::vector<std::string> variables;
    for (auto const& [name, value] : merged)
        variables.push_back(name + "=" + value);

    // O_CLOEXEC keeps the parent's pipe ends out of the executed program. dup2 does not copy that
    // flag, so the child's descriptors 1 and 2 do survive execve.
    int output[2];
    int error[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return nullptr;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return nullptr;
    }
    // argv and envp point into `executable`, `arguments` and `variables`, which must outlive the
    // execve call below.
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t const pid = fork();
    if (pid < 0)
        return nullptr;
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        execve(executable.c_str(), argv.data(), envp.data());
        // Reached only when execve failed; waitForExit then reports 127.
        _exit(127);
    }
    // The parent keeps only the read ends. A read sees end of file only after every writer has
    // closed, and the engine's helper processes may be among the writers.
    close(output[1]);
    close(error[1]);
    // Non-blocking, so pump can drain a pipe until read stops returning data instead of blocking
    // on it.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    fcntl(error[0], F_SETFL, O_NONBLOCK);
    std::unique_ptr<HostProcess> process(new HostProcess());
    process->m_pid = pid;
    process->m_output = output[0];
    process->m_error = error[0];
    return process;
}

HostProcess::~HostProcess() {
    // Kills and reaps only a program whose exit was never seen. The signal goes to the host alone,
    // not to processes it started.
    if (!m_exitCode && m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    close(m_output);
    close(m_error);
}

// poll waits at most `wait` for either pipe, then both pipes are drained whatever poll reported.
// Standard error is kept as raw text. Standard output is cut at each '\n', and a trailing piece
// without a newline waits in m_partialOutput until its newline arrives.
void HostProcess::pump(std::chrono::milliseconds wait) {
    pollfd descriptors[] = {{m_output, POLLIN, 0}, {m_error, POLLIN, 0}};
    poll(descriptors, 2, static_cast<int>(wait.count()));
    char buffer[4096];
    for (int descriptor : {m_output, m_error}) {
        while (true) {
            ssize_t const count = read(descriptor, buffer, sizeof buffer);
            // Zero (end of file) and -1 (nothing more now, or an error) both end the drain of this
            // pipe.
            if (count <= 0)
                break;
            if (descriptor == m_error) {
                m_errorText.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            m_partialOutput.append(buffer, static_cast<std::size_t>(count));
            for (auto end = m_partialOutput.find('\n'); end != std::string::npos; end = m_partialOutput.find('\n')) {
                m_outputLines.push_back(m_partialOutput.substr(0, end));
                m_partialOutput.erase(0, end + 1);
            }
        }
    }
}

// `checked` starts at 0 on every call, so lines read before the call can match too. Each round
// checks the lines, then the deadline, then reads more.
std::optional<std::string> HostProcess::waitForLine(std::function<bool(std::string const&)> const& wanted,
                                                    std::chrono::milliseconds patience) {
    auto const deadline = Clock::now() + patience;
    std::size_t checked = 0;
    while (true) {
        for (; checked < m_outputLines.size(); ++checked) {
            if (wanted(m_outputLines[checked]))
                return m_outputLines[checked];
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        if (m_exitCode) {
            // Nothing more will come once the program has ended and its pipes are drained.
            pump(std::chrono::milliseconds(0));
            // The exit was already seen and the final drain added no line, so no later line can
            // match.
            if (checked == m_outputLines.size())
                return std::nullopt;
            continue;
        }
        pump(std::chrono::milliseconds(50));
        int status = 0;
        // Reaped without blocking. The next round still drains the pipes before giving up.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_exitCode = exitCodeOf(status).value_or(-1);
    }
}

std::optional<std::string> HostProcess::waitForLineStartingWith(std::string const& prefix,
                                                                std::chrono::milliseconds patience) {
    return waitForLine([&prefix](std::string const& line) { return line.rfind(prefix, 0) == 0; }, patience);
}

// Pumping between reap attempts keeps the pipes from filling, which would block the program on a
// write. A timeout returns nullopt and leaves the program running. A second call returns the
// stored code at once, after one more drain.
std::optional<int> HostProcess::waitForExit(std::chrono::milliseconds patience) {
    auto const deadline = Clock::now() + patience;
    while (!m_exitCode) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exitCode = exitCodeOf(status).value_or(-1);
            break;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        pump(std::chrono::milliseconds(50));
    }
    // The engine's helper processes may still hold the pipes open; take what is there now.
    pump(std::chrono::milliseconds(0));
    return m_exitCode;
}

// getline also keeps a last piece without a newline, so a diagnostic that is not terminated is
// still returned.
std::vector<std::string> HostProcess::errorLines() const {
    std::vector<std::string> lines;
    std::istringstream stream(m_errorText);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Blocks until the tool ends, with no time limit. 127 means the tool could not be executed; -1
// means fork failed or the status was no plain exit or signal.
int HostProcess::runTool(std::vector<std::string> const& command) {
    if (command.empty())
        return -1;
    std::vector<std::string> const environment = toolEnvironment();
    pid_t const pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execTool(command, environment);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return exitCodeOf(status).value_or(-1);
}

std::vector<std::string> HostProcess::ownErrorLines() const {
    std::vector<std::string> lines;
    for (auto& line : errorLines()) {
        // Helper warnings carry the helper's name and a colon in parentheses, as in
        // "(WebKitWebProcess:"; lines that only mention a helper name elsewhere are kept.
        bool const helper = line.find("(WebKitWebProcess:") != std::string::npos ||
                            line.find("(WebKitNetworkProcess:") != std::string::npos ||
                            line.find("(WebKitGPUProcess:") != std::string::npos;
        if (!line.empty() && !helper)
            lines.push_back(std::move(line));
    }
    return lines;
}

// The condition is tried before any sleep, so one that already holds returns at once. Otherwise it
// is polled every 50 ms, and it is not tried again once the deadline has passed.
bool HostProcess::waitUntil(std::function<bool()> const& condition, std::chrono::milliseconds patience) {
    auto const deadline = Clock::now() + patience;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace host::testing
