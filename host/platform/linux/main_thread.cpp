// The main thread on GLib: the process's first thread, whose default main context runs the event loop.
#include "host/shell/main_thread.h"

#include <glib.h>

#include <memory>
#include <thread>

namespace host::shell {

namespace {

// Taken during static initialisation, which runs on the process's first thread before main.
std::thread::id const kFirstThread = std::this_thread::get_id();

gboolean runPostedTask(gpointer data) noexcept {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

} // namespace

bool isMainThread() { return std::this_thread::get_id() == kFirstThread; }

void postToMainThread(std::function<void()> task) {
    // Always queued, even on the main thread, so that posted tasks run in the order they were posted.
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, runPostedTask, owned.release(), nullptr);
}

} // namespace host::shell
