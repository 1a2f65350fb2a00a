// Test support: runs a tool found on the PATH and returns what it wrote to standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::testing {

// The tool's standard output when it ran and exited with code 0; nothing otherwise. Its standard error
// is discarded. The tool runs in the environment of toolEnvironment().
std::optional<std::string> toolOutput(std::vector<std::string> const& command);

// This process's environment with LC_ALL=C.UTF-8 (which every Debian system has): outside tools such as
// xprop, xdotool and xclip print, type and read text as UTF-8 whatever the machine's own locale is.
std::vector<std::string> toolEnvironment();

// Replaces the calling (forked) process with `command`, found on the PATH, in `environment`; returns
// only when that fails.
void execTool(std::vector<std::string> const& command, std::vector<std::string> const& environment);

} // namespace host::testing
