// Connects the core's main-thread hand-off to GLib's default main context.
#pragma once

namespace host::gtk {

// Makes platform_api::postToMainThread queue tasks on the default main context. Main thread, before the loop.
void installMainThreadPoster();

} // namespace host::gtk
