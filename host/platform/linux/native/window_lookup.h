// How the native modules find the toolkit window behind a labelled window.
#pragma once

#include "host/platform/linux/native_window.h"
#include "host/platform_api/application.h"
#include "host/platform_api/window.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string_view>

namespace host::gtk {

// The GtkWindow of `window`, or null when it has none (any more). Main thread.
using WindowLookup = std::function<GtkWindow*(platform_api::Window const& window)>;

// The native window open under `label`, or null. Every labelled window of this platform is one.
inline std::shared_ptr<NativeWindow> nativeWindowOf(platform_api::Application const& windows, std::string_view label) {
    return std::dynamic_pointer_cast<NativeWindow>(windows.windowByLabel(label));
}

} // namespace host::gtk
