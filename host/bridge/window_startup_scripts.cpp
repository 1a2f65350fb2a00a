// Making a prepared window's start-up scripts.
#include "host/bridge/window_startup_scripts.h"

#include "host/bridge/startup_scripts.h"

namespace host::bridge {

std::vector<std::string> makeWindowStartupScripts(bridge::WindowPreparation const& preparation) {
    StartupScriptInputs inputs;
    inputs.invokeKey = preparation.invokeKey.text();
    // The label list is copied into the inputs, so they do not refer to the preparation's vector.
    inputs.windowLabels = preparation.windowLabels;
    inputs.currentWindowLabel = preparation.window.label;
    inputs.globalBridge = preparation.configuration.build.withGlobalBridge;
    inputs.freezePrototype = preparation.configuration.security.section.freezePrototype;
    // The operating-system name, app origin, app scheme and asset scheme keep the defaults of
    // StartupScriptInputs, those of this build.
    return makeStartupScripts(inputs);
}

} // namespace host::bridge
