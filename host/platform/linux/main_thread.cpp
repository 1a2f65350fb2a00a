// The main thread's event loop on GLib: posted tasks run from the default main context.
#include "host/platform/linux/main_thread.h"

#include "host/platform/linux/gobject_ptr.h"

#include "host/platform_api/main_thread.h"

#include <glib.h>

#include <memory>

namespace host::gtk {

namespace {

using Task = std::function<void()>;

gboolean runPostedTask(gpointer data) noexcept {
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
}

void postToGlibLoop(Task task) {
    // Always queued, even on the main thread, so that posted tasks run in the order they were posted. The
    // source owns the task: it goes once run, or with the source when the loop never runs it.
    auto owned = std::make_unique<Task>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, runPostedTask, owned.release(), destroyHanded<Task>);
}

} // namespace

void installMainThreadPoster() { platform_api::setMainThreadPoster(postToGlibLoop); }

} // namespace host::gtk
