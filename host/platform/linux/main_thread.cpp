// The main thread's event loop on GLib: posted tasks run from the default main context.
#include "host/platform/linux/main_thread.h"

#include "host/platform_api/main_thread.h"

#include <glib.h>

#include <memory>

namespace host::gtk {

namespace {

gboolean runPostedTask(gpointer data) noexcept {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

void postToGlibLoop(std::function<void()> task) {
    // Always queued, even on the main thread, so that posted tasks run in the order they were posted.
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, runPostedTask, owned.release(), nullptr);
}

} // namespace

void installMainThreadPoster() { platform_api::setMainThreadPoster(postToGlibLoop); }

} // namespace host::gtk
