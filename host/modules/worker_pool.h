// A small pool of worker threads for the built-in operations that may take long (file work), so that
// they never hold up the main thread. Tasks run in the order queued, on whichever worker is free.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::modules {

class WorkerPool {
  public:
    // Starts `threadCount` workers (at least one).
    explicit WorkerPool(std::size_t threadCount = 2);
    // Lets queued tasks finish, then joins the workers.
    ~WorkerPool();
    WorkerPool(WorkerPool const&) = delete;
    WorkerPool& operator=(WorkerPool const&) = delete;

    // Queues `task`. Any thread.
    void post(std::function<void()> task);

    // Blocks until every task queued so far has finished (tests and shutdown).
    void waitUntilIdle();

  private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace host::modules
