// The command dispatcher: the host's only handler of page commands. It matches the command name in the
// command table, takes the command's arguments out of the call, runs the command and settles the call.
//
//     CommandDispatcher handler(commandTable(openUrl));
//     handler(std::move(call));   // settles the call exactly once before it returns
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_call.h"
#include "host/bridge/outcome.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::commands {

// One row of the command table: a name, its required string arguments in order, and the function that
// runs with those arguments. A command answers success (resolved with null) or a failure text.
struct CommandRow {
    std::string_view name;
    std::vector<std::string_view> stringArguments;
    std::function<Result<void>(std::vector<std::string> arguments)> run;
};

// The rejection text for a call, or the decoded arguments of the matched row.
using DispatchDecision = Result<std::vector<std::string>>;

// Describes a JSON value the way argument errors name it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "sequence", "map" (and "string" for a string).
std::string kindPhrase(nlohmann::json const& value);

class CommandDispatcher {
public:
    explicit CommandDispatcher(std::vector<CommandRow> table) : m_table(std::move(table)) {}

    // Dispatches one call on the calling thread (the main thread) and settles it exactly once through the
    // reply responder of its window: resolved with null when the command succeeds, rejected with a JSON
    // string otherwise. Writes no log line.
    void operator()(bridge::InvokeCall call) const;

    // The outcome that dispatching `command` with `arguments` gives; runs the command when it matches.
    bridge::Outcome dispatch(std::string const& command, nlohmann::json const& arguments) const;

private:
    std::vector<CommandRow> m_table;
};

} // namespace host::commands
