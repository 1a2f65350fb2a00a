// The built-in modules' worker threads.
#include "host/modules/worker_pool.h"

namespace host::modules {

// Zero is raised to one; with no worker, posted tasks would never run.
WorkerPool::WorkerPool(std::size_t threadCount) {
    if (threadCount == 0)
        threadCount = 1;
    for (std::size_t i = 0; i < threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

// The flag is set under the lock so that no worker can check the predicate and then sleep through
// the change.
WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerPool::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    // Waits for both an empty queue and no task in flight; a task already popped but still running
    // keeps this waiting.
    m_idle.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
}

void WorkerPool::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // A worker leaves only when stopping and the queue is empty, so queued tasks still run
        // before the destructor's joins return.
        if (m_tasks.empty())
            return; // stopping, and nothing left to do
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        ++m_running;
        // Unlocked while the task runs so that other workers and post are not held up by it.
        lock.unlock();
        task();
        task = nullptr; // release what the task holds before reporting idle
        lock.lock();
        --m_running;
        if (m_tasks.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

} // namespace host::modules
