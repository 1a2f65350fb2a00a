// Starting a named program directly, with its arguments as separate items: no shell and no command
// line, so nothing in an argument is ever interpreted.
#pragma once

#include "host/base/result.h"

#include <functional>
#include <string>
#include <vector>

namespace host::modules {

// Starts `program` (looked up in PATH when it has no '/') with `arguments` after it, and returns once it
// has been started; the child is reaped in the background when it ends. Fails (System) with the
// system's message, " (os error N)", when it cannot be started (for example, no such program). Any
// thread.
Result<void> startProgram(std::string const& program, std::vector<std::string> const& arguments);

// The form the Shell module takes it in, so that tests can watch what would start.
using ProgramStarter =
    std::function<Result<void>(std::string const& program, std::vector<std::string> const& arguments)>;

} // namespace host::modules
