// The host's command table: the one command "open_url" with its string argument `url`.
#pragma once

#include "host/commands/command_dispatcher.h"
#include "host/commands/open_url.h"

#include <vector>

namespace host::commands {

inline constexpr std::string_view kOpenUrlCommand = "open_url";
inline constexpr std::string_view kUrlArgument = "url";

// The table with "open_url" running `openUrl`, which must outlive the table.
std::vector<CommandRow> makeCommandTable(OpenUrl const& openUrl);

} // namespace host::commands
