// The App module's answers.
#include "host/modules/app_module.h"

#include "host/config/host_configuration.h"
#include "host/modules/message_fields.h"
#include "host/modules/refusals.h"

namespace host::modules {

Result<nlohmann::json> runAppOperation(std::string_view operation) {
    if (operation == "getAppVersion")
        return nlohmann::json(config::kVersionText);
    if (operation == "getAppName")
        return nlohmann::json(config::kProductName);
    if (operation == "getHostVersion")
        return nlohmann::json(std::string(kHostShellVersion));
    if (operation == "show" || operation == "hide")
        return makeError(ErrorKind::Refused, apiNotInAllowList());
    return makeError(ErrorKind::InvalidInput, unknownOperation(operation, kAppOperations));
}

} // namespace host::modules
