// How the native modules find the toolkit window behind a labelled window, without knowing how the
// platform layer keeps its windows.
#pragma once

#include "host/platform_api/window.h"

#include <gtk/gtk.h>

#include <functional>

namespace host::gtk {

// The GtkWindow of `window`, or null when it has none (any more). Main thread.
using WindowLookup = std::function<GtkWindow*(platform_api::Window const& window)>;

} // namespace host::gtk
