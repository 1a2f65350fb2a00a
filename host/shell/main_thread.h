// Handing work to the main thread, the thread of the event loop. The platform layer defines these.
#pragma once

#include <functional>

namespace host::shell {

// True on the process's first thread, which runs the event loop and all host code.
bool isMainThread();

// Queues `task` to run on the main thread from the event loop. Safe from any thread.
void postToMainThread(std::function<void()> task);

} // namespace host::shell
