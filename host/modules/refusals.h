// The refusal texts of built-in module calls that the router raises, and the two naming rules (event
// names and window labels) beside their texts. Texts of one module's own rules live with that module.
#pragma once

#include <string>
#include <string_view>

namespace host::modules {

// Where the allow-list refusals point: the page of our documentation that lists what is enabled.
inline constexpr std::string_view kAllowListReference = "docs/page-api.md#allow-list";

// A module that this host does not have: "The `Os` module is not enabled. You must enable one of its
// APIs in the allowlist." (the bridge's text, which it also uses when no router is installed).
std::string moduleNotEnabled(std::string_view moduleName);

// An operation this host leaves out: "'<name>' not in the allowlist (docs/page-api.md#allow-list)".
std::string notInAllowList(std::string_view name);

// The App operations "show" and "hide": "API not in the allowlist (docs/page-api.md#allow-list)".
std::string apiNotInAllowList();

// The names that allow-list refusals carry.
inline constexpr std::string_view kShellExecuteAllowListName = "shell > execute or shell > sidecar";
inline constexpr std::string_view kWindowAllowListName = "window";
inline constexpr std::string_view kDevtoolsAllowListName = "devtools";

// A native module whose implementation is not installed (a build without the window modules).
std::string noNativeImplementation(std::string_view moduleName);

inline constexpr std::string_view kEventNameRefusal =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
inline constexpr std::string_view kWindowLabelRefusal =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// True when every character of `text` (UTF-8) is a Unicode letter or decimal digit, '-', '/', ':' or
// '_'. An empty text has no other characters and passes. Ill-formed UTF-8 fails.
bool isEventName(std::string_view text);

// Window labels follow the same character rule as event names.
inline bool isWindowLabel(std::string_view text) {
    return isEventName(text);
}

} // namespace host::modules
