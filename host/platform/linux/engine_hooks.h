// Seams of the Linux window shell that test and benchmark programs set before the host starts: a
// stand-in for the web engine's loader and an observer of finished page loads. The host itself sets none.
#pragma once

#include "host/base/result.h"

#include <functional>
#include <string>

namespace host::gtk {

// Loads the web engine for the web view of window `windowLabel`: success, or the failure with its
// system code in the text. Main thread.
using EngineLoader = std::function<Result<void>(std::string const& windowLabel)>;

struct EngineHooks {
    // Replaces the loader; empty means the engine's own runtime check (checkEngineRuntime).
    EngineLoader loader;
    // Told, on the main thread, each time the top-level document of a labelled window finished loading.
    std::function<void(std::string const& windowLabel, std::string const& uri)> pageLoaded;
};

// Installs `hooks`; call before the run step. Not thread-safe.
void setEngineHooks(EngineHooks hooks);

// The hooks in force (empty ones by default).
EngineHooks const& engineHooks();

// The engine's own loader: succeeds when the engine's helper programs are installed where its library
// looks for them; otherwise a System error naming the missing program, "No such file or directory" and
// code 2, the analogue of a missing runtime.
[[nodiscard]] Result<void> checkEngineRuntime();

} // namespace host::gtk
