// The Shell module: "open" hands an address to the system opener or to a named program, behind the
// program-name list and the shell-open pattern; the program-running operations are refused.
//
// What each program name means on Linux (the address is always the program's one argument, with no
// shell in between):
//   "open"           xdg-open <address>   (the desktop's "open with its handler"; Debian's own `open` is
//                                         a console tool, never meant here)
//   "start"          no Linux program: fails as a missing program does
//   "xdg-open"       xdg-open <address>
//   "gio"            gio open <address>
//   "gnome-open"     gnome-open <address>
//   "kde-open"       kde-open <address>
//   "wslview"        wslview <address>
//   "firefox"        firefox <address>
//   "google-chrome"  google-chrome <address>
//   "chromium"       chromium <address>
//   "safari"         no Linux program: fails as a missing program does
#pragma once

#include "host/base/result.h"
#include "host/modules/program_starter.h"
#include "host/security/shell_open_pattern.h"
#include "host/platform_api/system_opener.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace host::modules {

// The operations, as the page names them and as the router reads them (readOperation), in one order.
// All but Open are the program-running family, refused before anything runs, whatever their arguments.
enum class ShellOperation { Open, Execute, ExecuteAndReturn, StdinWrite, KillChild };
inline constexpr std::array<std::string_view, 5> kShellOperations = {"open", "execute", "executeAndReturn",
                                                                     "stdinWrite", "killChild"};

// The names `with` may take, in order.
inline constexpr std::array<std::string_view, 11> kOpenProgramNames = {
    "open",    "start",   "xdg-open",      "gio",      "gnome-open", "kde-open",
    "wslview", "firefox", "google-chrome", "chromium", "safari"};

inline constexpr std::string_view kUnknownProgramPrefix = "unknown program name: ";
inline constexpr std::string_view kOpenFailedPrefix = "failed to open: ";

// "failed to open: Scoped command argument at position 0 was found, but failed regex validation " and
// the pattern text.
std::string openValidationRefusal();

// The program and leading arguments that stand for `name` on Linux; nullopt when it has none.
struct OpenProgram {
    std::string_view program;
    std::string_view leadingArgument; // empty when none
};
std::optional<OpenProgram> openProgramFor(std::string_view name);

struct ShellOpenRequest {
    std::string address;
    std::optional<std::string> with;
};

// Reads `path` and the optional `with`. Refuses with the decoder's texts.
Result<ShellOpenRequest> decodeShellOpen(nlohmann::json const& message);

// Shell "open": `with` checked against the eleven names first (kUnknownProgramPrefix + name), then the
// pattern on the address (openValidationRefusal()); then the address goes to `opener` without `with`,
// or to the named program through `starter`. A failure of either reads kOpenFailedPrefix + its text.
// Main thread (the system opener's thread).
Result<void> shellOpen(ShellOpenRequest const& request, security::ShellOpenPattern const& pattern,
                       platform_api::SystemOpener& opener, ProgramStarter const& starter);

} // namespace host::modules
