// The start-up scripts of a window: made when the window is prepared, run by its web view at the start
// of every document, in every frame, before the document's own scripts, in the order given.
#pragma once

#include "host/bridge/invoke_key.h"
#include "host/config/host_configuration.h"
#include "host/config/window_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace host::bridge {

// What a window's start-up scripts are made from.
struct WindowPreparation {
    config::WindowSettings const& window;
    // The labels of every window of the configuration's list, in list order.
    std::vector<std::string> const& windowLabels;
    bridge::InvokeKey const& invokeKey;
    config::HostConfiguration const& configuration;
};

// Returns the script texts, in the order the web view runs them. Main thread, once per window.
using StartupScriptMaker = std::function<std::vector<std::string>(WindowPreparation const& preparation)>;

} // namespace host::bridge
