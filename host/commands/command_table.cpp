// The rows of the command table.
#include "host/commands/command_table.h"

namespace host::commands {

std::vector<CommandRow> makeCommandTable(OpenUrl const& openUrl) {
    std::vector<CommandRow> table;
    // The lambda holds a reference to openUrl and reads arguments[0] because the dispatcher passes
    // exactly one value, the one for `url`.
    table.push_back(CommandRow{kOpenUrlCommand, {kUrlArgument}, [&openUrl](std::vector<std::string> arguments) {
                                   return openUrl(std::move(arguments[0]));
                               }});
    return table;
}

} // namespace host::commands
