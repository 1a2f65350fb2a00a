// The security section of the host configuration, the bridge pattern setting and the four scopes that
// the record carries. All of it is compiled in and never changes while the host runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::config {

// A content policy: one policy text, or a map from directive name to its sources.
using ContentPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Either a flag (on: never add the host's own sources to a configured policy) or the directive names
// that keep their sources as written.
using PolicyRewriteExemption = std::variant<bool, std::vector<std::string>>;

// One remote origin that may call through the bridge, for the windows it names.
struct RemoteBridgeOrigin {
    std::string origin;
    std::vector<std::string> windows;
};

struct SecuritySection {
    // Absent: served pages carry no content-security policy header and no nonces.
    std::optional<ContentPolicy> contentPolicy;
    // Read only by development builds of the host.
    std::optional<ContentPolicy> developmentContentPolicy;
    // Has an effect only where a content policy is configured.
    PolicyRewriteExemption policyRewriteExemption = false;
    // Empty: only pages of the app origin reach the host.
    std::vector<RemoteBridgeOrigin> remoteBridgeOrigins;
    // Off: the start-up scripts do not freeze Object.prototype.
    bool freezePrototype = false;
    // Off: host-served addresses keep the secure scheme form.
    bool plainHttpScheme = false;
};

// How page calls reach the host. "brownfield": straight from the page's IPC entry, with no isolation
// frame between page and host; the only pattern this host has.
enum class BridgePattern { Brownfield };
inline constexpr std::string_view kBrownfieldPatternName = "brownfield";

// A scope of paths: glob entries, each of which may start with a path variable ("$HOME/**").
struct PathScopeSettings {
    std::vector<std::string> allowed;
    std::vector<std::string> forbidden;
};

// The HTTP scope: addresses a page may fetch through the host. Empty, and nothing reads it: the host
// has no HTTP module.
struct HttpScopeSettings {
    std::vector<std::string> addresses;
};

// A program or sidecar that the shell's program-running operations could start. The list is empty and
// those operations are refused before they run.
struct ShellProgramEntry {
    std::string name;
    std::string command;
    bool sidecar = false;
};
struct ShellScopeSettings {
    std::vector<ShellProgramEntry> programs;
};

struct ScopeSettings {
    PathScopeSettings fileSystem; // every path a Fs operation touches
    PathScopeSettings asset;      // every file the asset protocol serves
    HttpScopeSettings http;
    ShellScopeSettings shell;
};

struct SecuritySettings {
    SecuritySection section;
    BridgePattern pattern = BridgePattern::Brownfield;
    ScopeSettings scopes;
};

// The security settings this host is built with: no content policy, no remote bridge origins,
// prototype freeze and plain HTTP off, pattern "brownfield", the file-system scope "$HOME/**",
// "$APPDATA/**", "$DOCUMENT/**", "$DOWNLOAD/**", the asset scope "**", empty HTTP and shell scopes.
SecuritySettings makeSecuritySettings();

} // namespace host::config
