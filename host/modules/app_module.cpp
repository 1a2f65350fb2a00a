// The App module's answers.
#include "host/modules/app_module.h"

#include "host/config/host_configuration.h"
#include "host/modules/message_fields.h"
#include "host/modules/operation_table.h"
#include "host/modules/refusals.h"

namespace host::modules {

Result<nlohmann::json> runAppOperation(std::string_view name) {
    auto const operation = readOperation<AppOperation>(kAppOperations, name);
    if (!operation)
        return operation.error();
    switch (*operation) {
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
    // Not reached: readOperation yields only the operations above.
    return makeError(ErrorKind::InvalidInput, unknownOperation(name, kAppOperations));
}

} // namespace host::modules
