// The unit tests' main thread: the thread that first asks, with posted tasks kept in a queue that a test
// drains with runPostedTasks().
#include "tests/unit/support/main_thread_stand_in.h"

#include "host/shell/main_thread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace {

std::thread::id const kMainThread = std::this_thread::get_id();
std::mutex gMutex;
std::deque<std::function<void()>> gTasks;

} // namespace

namespace host::shell {

bool isMainThread() { return std::this_thread::get_id() == kMainThread; }

void postToMainThread(std::function<void()> task) {
    std::lock_guard lock(gMutex);
    gTasks.push_back(std::move(task));
}

} // namespace host::shell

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
