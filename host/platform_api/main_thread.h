// Handing work to the main thread, the thread of the event loop. The core keeps the rule; the platform
// layer installs how a task reaches its event loop.
#pragma once

#include <functional>

namespace host::platform_api {

// True on the process's first thread, which runs the event loop and all host code.
bool isMainThread();

// Queues `task` to run on the main thread from the event loop. Safe from any thread once a poster is
// installed; a task posted before that is dropped.
void postToMainThread(std::function<void()> task);

// How the event loop takes a posted task. Installed once, on the main thread, before the loop starts
// and before any other thread can post.
using MainThreadPoster = void (*)(std::function<void()> task);
void setMainThreadPoster(MainThreadPoster poster);

} // namespace host::platform_api
