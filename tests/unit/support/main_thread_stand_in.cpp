// The unit tests' main thread: the process's first thread, with posted tasks kept in a queue that a test
// drains with runPostedTasks().
#include "tests/unit/support/main_thread_stand_in.h"

#include "host/platform_api/main_thread.h"

#include <deque>
#include <functional>
#include <mutex>

namespace {

std::mutex gMutex;
std::deque<std::function<void()>> gTasks;

void queueTask(std::function<void()> task) {
    std::lock_guard lock(gMutex);
    gTasks.push_back(std::move(task));
}

// Installed before any test runs.
[[maybe_unused]] bool const kInstalled = [] {
    host::platform_api::setMainThreadPoster(queueTask);
    return true;
}();

} // namespace

namespace host::testing {
std::size_t runPostedTasks() {
    std::size_t count = 0;
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard lock(gMutex);
            if (gTasks.empty())
                return count;
            task = std::move(gTasks.front());
            gTasks.pop_front();
        }
        task();
        ++count;
    }
}

} // namespace host::testing
