// The main thread: the process's first thread, and the installed way of reaching its event loop.
#include "host/platform_api/main_thread.h"

#include <atomic>
#include <thread>

namespace host::platform_api {

namespace {

// Taken during static initialisation, which runs on the process's first thread before main.
std::thread::id const kFirstThread = std::this_thread::get_id();

std::atomic<MainThreadPoster> gPoster{nullptr};

} // namespace

bool isMainThread() { return std::this_thread::get_id() == kFirstThread; }

void setMainThreadPoster(MainThreadPoster poster) { gPoster.store(poster, std::memory_order_release); }

void postToMainThread(std::function<void()> task) {
    if (MainThreadPoster const poster = gPoster.load(std::memory_order_acquire))
        poster(std::move(task));
}

} // namespace host::platform_api
