// The scopes stage of the run step.
#include "host/shell/scope_setup.h"

namespace host::shell {

Result<void> setUpScopes(config::HostConfiguration const&) {
    // FIXME: compile the configuration's scope lists here once the security section carries them.
    return {};
}

} // namespace host::shell
