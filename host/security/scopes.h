// The compiled scopes of the application, shared by every window: the file-system scope of the Fs
// operations and the asset scope of the asset protocol. They grow only by file drops.
#pragma once

#include "host/base/result.h"
#include "host/config/security_settings.h"
#include "host/security/path_scope.h"
#include "host/security/path_variables.h"

#include <filesystem>
#include <memory>
#include <span>

namespace host::security {

struct Scopes {
    PathScope fileSystem;
    PathScope asset;

    // A file drop onto a window: every dropped path goes into both scopes (see PathScope::grow).
    void growByDrop(std::span<std::filesystem::path const> dropped) {
        fileSystem.grow(dropped);
        asset.grow(dropped);
    }
};

// Sets the scopes up once at start: each entry's leading variable replaced by its folder, compiled, and
// added with its canonical form. An entry whose variable has no folder on this machine (a user without a
// Documents folder) is left out of the allowed set, so the scope admits less rather than the start
// failing. Fails (InvalidInput) when an entry does not compile or a forbidden entry's variable has no
// folder: a build error of the run step.
Result<std::shared_ptr<Scopes>> setUpScopes(config::ScopeSettings const& settings, PathVariables const& variables);

} // namespace host::security
