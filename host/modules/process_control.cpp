// The real exit and relaunch of the host process.
#include "host/modules/process_control.h"

#include "host/base/file_descriptor.h"
#include "host/modules/program_starter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace host::modules {

namespace {

void exitProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

// Splits the NUL-separated command line into its items, and a failed read gives none. The final
// NUL ends the loop without adding an empty item, so "host\0--x\0" (9 bytes) yields "host" and
// "--x".
std::vector<std::string> ownArguments() {
    auto const read = readWholeFile("/proc/self/cmdline");
    std::string_view const text = read ? read->view() : std::string_view();
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace

ProcessControl ProcessControl::system() {
    ProcessControl control;
    control.exit = exitProcess;
    // Relaunch returns only when the new instance cannot start, carrying that error while this
    // process keeps running. After a successful start, exitProcess ends this process with code 0.
    control.relaunch = []() -> Result<void> {
        std::vector<std::string> arguments = ownArguments();
        if (!arguments.empty())
            arguments.erase(arguments.begin()); // the program name; /proc/self/exe takes its place
        auto started = startProgram("/proc/self/exe", arguments);
        if (!started)
            return started.error();
        exitProcess(0);
        return {};
    };
    return control;
}

} // namespace host::modules
