// Running a tool and reading its output.
#include "tests/e2e/support/tool_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::testing {

std::vector<std::string> toolEnvironment() {
    std::vector<std::string> environment;
    // Walks environ to its null terminator and drops any LC_ALL entries, so the one appended below
    // is the only one: an inherited LC_ALL=POSIX ends up as LC_ALL=C.UTF-8.
    for (char** entry = environ; *entry; ++entry) {
        std::string const variable(*entry);
        if (!variable.starts_with("LC_ALL="))
            environment.push_back(variable);
    }
    environment.push_back("LC_ALL=C.UTF-8");
    return environment;
}

void execTool(std::vector<std::string> const& command, std::vector<std::string> const& environment) {
    std::vector<char*> argv;
    for (auto const& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto const& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    // Returns only when exec fails; the caller then has to _exit.
    execvpe(argv[0], argv.data(), envp.data());
}

std::optional<std::string> toolOutput(std::vector<std::string> const& command) {
    int output[2];
    if (command.empty() || pipe2(output, O_CLOEXEC) != 0)
        return std::nullopt;
    // Made before the fork: the child only rearranges descriptors and starts the tool.
    std::vector<std::string> const environment = toolEnvironment();
    pid_t const pid = fork();
    if (pid < 0) {
        close(output[0]);
        close(output[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // The pipe becomes the tool's stdout. Both original pipe descriptors close at exec through
        // O_CLOEXEC, so the tool holds only this copy.
        dup2(output[1], STDOUT_FILENO);
        int const null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        execTool(command, environment);
        _exit(127);
    }
    // Closing the parent's write end lets read reach end of file once the tool and its copy are
    // gone.
    close(output[1]);
    std::string text;
    char buffer[4096];
    // Reads to end of file before waiting, so a tool that writes more than the pipe holds is never
    // left blocked while the parent waits.
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Output from a tool that failed or was killed by a signal is dropped, even when it printed
    // something.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace host::testing
