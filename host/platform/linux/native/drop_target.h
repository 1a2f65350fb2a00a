// The drop target of a window's web view: takes every drag from outside the host before the web engine
// sees it, reads the dragged file list (text/uri-list) and hands hover, leave and drop to FileDrop.
#pragma once

#include "host/modules/file_drop.h"
#include "host/platform/linux/native_window.h"

#include <memory>

namespace host::gtk {

// Installs the drop target on `window`'s web view, for as long as the web view lives. `drop` must
// outlive the window. Drags that start inside the host itself (the page dragging its own elements) stay
// the engine's. Main thread.
void installDropTarget(std::shared_ptr<NativeWindow> const& window, modules::FileDrop& drop);

} // namespace host::gtk
