// Seams of the Linux platform layer that test and benchmark programs set before the host starts: a
// stand-in for the web engine's loader and an observer of finished page loads. The host itself sets none.
// They live in the process, not in the platform layer's module, so that a program sets them before the
// module is loaded.
#pragma once

#include "host/base/result.h"

#include <functional>
#include <string>

namespace host::gtk {

// Stands in for the web engine's loader for the web view of window `windowLabel`: a failure, with its
// system code in the text, ends that web view's creation as a missing engine would; success lets the
// engine start as usual. Main thread.
using EngineLoader = std::function<Result<void>(std::string const& windowLabel)>;

struct EngineHooks {
    // Asked before the engine starts for each web view; empty means the engine alone decides.
    EngineLoader loader;
    // Told, on the main thread, each time the top-level document of a labelled window finished loading.
    std::function<void(std::string const& windowLabel, std::string const& uri)> pageLoaded;
};

// Installs `hooks`; call before the run step. Not thread-safe.
void setEngineHooks(EngineHooks hooks);

// The hooks in force (empty ones by default).
EngineHooks const& engineHooks();

} // namespace host::gtk
