// Setting the application's scopes up from the configuration.
#include "host/security/scopes.h"

namespace host::security {

namespace {

Result<PathScope> compileScope(config::PathScopeSettings const& settings, PathVariables const& variables) {
    std::vector<std::string> allowed;
    for (std::string const& entry : settings.allowed) {
        if (auto text = variables.substitute(entry))
            allowed.push_back(std::move(*text));
    }
    // Leaving out a forbidden entry would admit more than configured, so that one stops the start.
    std::vector<std::string> forbidden;
    for (std::string const& entry : settings.forbidden) {
        auto text = variables.substitute(entry);
        if (!text)
            return makeError(ErrorKind::InvalidInput, "forbidden scope entry " + entry + ": " + text.error().text);
        forbidden.push_back(std::move(*text));
    }
    return PathScope::create(allowed, forbidden);
}

} // namespace

Result<std::shared_ptr<Scopes>> setUpScopes(config::ScopeSettings const& settings, PathVariables const& variables) {
    auto fileSystem = compileScope(settings.fileSystem, variables);
    if (!fileSystem)
        return fileSystem.error();
    auto asset = compileScope(settings.asset, variables);
    if (!asset)
        return asset.error();
    return std::make_shared<Scopes>(Scopes{std::move(*fileSystem), std::move(*asset)});
}

} // namespace host::security
