// Test support: one started host program with its standard output and error captured, waited on with
// time limits rather than fixed sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::testing {

// Generous for a loaded two-core machine: every wait ends early as soon as its condition holds.
inline constexpr std::chrono::milliseconds kPatience{45000};

class HostProcess {
  public:
    // Starts `executable` with `arguments`; `environment` entries are added to (or replace those of) the
    // test's own environment. Returns null when the program cannot be started.
    static std::unique_ptr<HostProcess> start(std::string const& executable, std::vector<std::string> const& arguments,
                                              std::map<std::string, std::string> const& environment);
    // Ends the program if it still runs (by its id, with SIGKILL) and reaps it.
    ~HostProcess();

    pid_t pid() const { return m_pid; }

    // Waits until a line of standard output satisfies `wanted` and returns it.
    std::optional<std::string> waitForLine(std::function<bool(std::string const&)> const& wanted,
                                           std::chrono::milliseconds patience = kPatience);
    // Waits for a standard-output line that begins with `prefix`.
    std::optional<std::string> waitForLineStartingWith(std::string const& prefix,
                                                       std::chrono::milliseconds patience = kPatience);

    // Waits for the program to end and returns its exit code (128 + the signal when a signal ended it).
    std::optional<int> waitForExit(std::chrono::milliseconds patience = kPatience);

    // Everything read so far; after waitForExit, everything the program wrote before it ended.
    std::vector<std::string> const& outputLines() const { return m_outputLines; }
    std::vector<std::string> errorLines() const;
    // The lines of standard error that the program itself wrote: without blank lines and without the
    // engine's helper processes' own warnings, which reach the same stream because they inherit it.
    std::vector<std::string> ownErrorLines() const;

    // Runs a tool found on the PATH to its end and returns its exit code, or -1 when it cannot start.
    static int runTool(std::vector<std::string> const& command);

    // Waits until `condition` holds, polling it.
    static bool waitUntil(std::function<bool()> const& condition, std::chrono::milliseconds patience = kPatience);

  private:
    HostProcess() = default;
    // Reads what the pipes hold, waiting at most `wait` for something to arrive.
    void pump(std::chrono::milliseconds wait);

    pid_t m_pid = -1;
    int m_output = -1;
    int m_error = -1;
    std::optional<int> m_exitCode;
    std::string m_partialOutput;
    std::string m_errorText;
    std::vector<std::string> m_outputLines;
};

} // namespace host::testing
