// The App module's answers.
#include "host/modules/app_module.h"

#include "host/config/host_configuration.h"
#include "host/modules/message_fields.h"
#include "host/modules/refusals.h"

namespace host::modules {

Result<nlohmann::json> runAppOperation(AppOperation operation) {
    switch (operation) {
    case AppOperation::GetAppVersion:
        return nlohmann::json(config::kVersionText);
    case AppOperation::GetAppName:
        return nlohmann::json(config::kProductName);
    case AppOperation::GetHostVersion:
        return nlohmann::json(std::string(kHostShellVersion));
    case AppOperation::Show:
    case AppOperation::Hide:
        return makeError(ErrorKind::Refused, apiNotInAllowList());
    }
    // Not reached: every operation has its branch above (the compiler checks that).
    return makeError(ErrorKind::InvalidInput, unknownOperation("", kAppOperations));
}

} // namespace host::modules
