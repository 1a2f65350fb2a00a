// The App module: the package's version and name and the host's own version; "show" and
// "hide" are left out of this host.
#pragma once

#include "host/base/result.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace host::modules {

// The operations, as the page names them and as the router reads them (readOperation), in one order.
enum class AppOperation { GetAppVersion, GetAppName, GetHostVersion, Show, Hide };
inline constexpr std::array<std::string_view, 5> kAppOperations = {"getAppVersion", "getAppName", "getHostVersion",
                                                                   "show", "hide"};

// The host's own version text, which "getHostVersion" answers.
inline constexpr std::string_view kHostShellVersion = "1.0.0";

// "getAppVersion" -> "1.0.0", "getAppName" -> "Varnokel Kelsor", "getHostVersion" -> kHostShellVersion.
// Refuses "show" and "hide" with apiNotInAllowList().
Result<nlohmann::json> runAppOperation(AppOperation operation);

} // namespace host::modules
