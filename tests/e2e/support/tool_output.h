// Test support: runs a tool found on the PATH and returns what it wrote to standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::testing {

// The tool's standard output when it ran and exited with code 0; nothing otherwise. Its standard error
// is discarded.
std::optional<std::string> toolOutput(std::vector<std::string> const& command);

} // namespace host::testing
