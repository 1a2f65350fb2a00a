// Test support: runs the tasks that code under test posted to the main thread.
#pragma once

#include <cstddef>

namespace host::testing {

// Runs every queued task, including tasks queued while running; returns how many ran.
std::size_t runPostedTasks();

} // namespace host::testing
