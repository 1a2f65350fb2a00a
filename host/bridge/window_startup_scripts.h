// The platform layer's maker of a window's start-up scripts: the bridge's scripts made from the window,
// the configuration and the run's invoke key.
//
//     builder->setStartupScriptMaker(bridge::makeWindowStartupScripts);
#pragma once

#include "host/bridge/window_preparation.h"

#include <string>
#include <vector>

namespace host::bridge {

// makeStartupScripts for the prepared window: its label as the current one, the configuration's window
// labels, global bridge injection from the build section and the prototype freeze from the security
// section; the operating-system name and the app origin of this build. Main thread, once per window.
std::vector<std::string> makeWindowStartupScripts(bridge::WindowPreparation const& preparation);

} // namespace host::bridge
