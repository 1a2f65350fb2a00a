// The run step's scopes stage, between making the event loop and making the windows.
#pragma once

#include "host/base/result.h"
#include "host/config/host_configuration.h"

namespace host::shell {

// Sets up the file-system, asset, HTTP and shell scopes from the configuration; a scope list that does
// not compile is a build error. Main thread, once.
[[nodiscard]] Result<void> setUpScopes(config::HostConfiguration const& configuration);

} // namespace host::shell
