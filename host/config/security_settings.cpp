// The compiled-in security settings and scope entries.
#include "host/config/security_settings.h"

namespace host::config {

SecuritySettings makeSecuritySettings() {
    SecuritySettings settings;
    settings.pattern = BridgePattern::Brownfield;
    settings.scopes.fileSystem.allowed = {"$HOME/**", "$APPDATA/**", "$DOCUMENT/**", "$DOWNLOAD/**"};
    settings.scopes.asset.allowed = {"**"};
    return settings;
}

} // namespace host::config
