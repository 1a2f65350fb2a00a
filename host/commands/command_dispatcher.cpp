// Dispatching page commands through the command table.
#include "host/commands/command_dispatcher.h"

#include "host/bridge/reply_responder.h"

#include <charconv>
#include <cmath>

namespace host::commands {

namespace {

std::string commandNotFound(std::string_view command) { return "command " + std::string(command) + " not found"; }

std::string invalidArguments(std::string_view key, std::string_view command, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string missingRequiredKey(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalidType(std::string_view kind, std::string_view expected) {
    return "invalid type: " + std::string(kind) + ", expected " + std::string(expected);
}

constexpr std::string_view kExpectedString = "a string";

// The shortest decimal text that reads back as the same double; integral values keep a ".0" so that
// they still read as floating point.
std::string shortestDecimal(double value) {
    // std::to_chars with no format gives the shortest text that reads back exactly; if it fails
    // the text is empty. Example: 3.0 becomes "3", then "3.0"; 1e300 becomes "1e+300" and stays;
    // inf and nan get no suffix.
    char buffer[64];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, status == std::errc{} ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string kindPhrase(nlohmann::json const& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
        return "null";
    case Type::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_float:
        return "floating point `" + shortestDecimal(value.get<double>()) + "`";
    case Type::string:
        return "string";
    case Type::array:
        return "sequence";
    case Type::object:
        return "map";
    // Binary and discarded values fall out of the switch and are named "unit value".
    case Type::binary:
    case Type::discarded:
        break;
    }
    return "unit value";
}

bridge::Outcome CommandDispatcher::dispatch(std::string const& command, nlohmann::json const& arguments) const {
    // Names match whole and byte for byte: no trimming, no case folding, no prefixes.
    CommandRow const* row = nullptr;
    // The first row whose name matches wins, so a later row with the same name is never run.
    for (CommandRow const& candidate : m_table) {
        if (candidate.name == command) {
            row = &candidate;
            break;
        }
    }
    if (!row)
        return bridge::Outcome::rejected(commandNotFound(command));

    // Values are collected in the row's order, one per string argument, so the command can read
    // them by position.
    std::vector<std::string> values;
    values.reserve(row->stringArguments.size());
    for (std::string_view key : row->stringArguments) {
        // Arguments that are not a JSON object, such as an array or null, are treated as lacking
        // every key.
        auto const found = arguments.is_object() ? arguments.find(key) : arguments.end();
        if (found == arguments.end())
            return bridge::Outcome::rejected(invalidArguments(key, command, missingRequiredKey(command, key)));
        if (!found->is_string())
            return bridge::Outcome::rejected(
                invalidArguments(key, command, invalidType(kindPhrase(*found), kExpectedString)));
        values.push_back(found->get<std::string>());
    }

    // Keys of the arguments that the row does not name are ignored; the command only sees the
    // collected values.
    auto result = row->run(std::move(values));
    if (!result)
        return bridge::Outcome::rejected(result.error().text);
    // A successful command always answers null, whatever it did.
    return bridge::Outcome::resolved(nullptr);
}

void CommandDispatcher::operator()(bridge::InvokeCall call) const {
    bridge::Outcome const outcome = dispatch(call.command, call.arguments);
    // Each call is settled once, after dispatch has run the command on this thread.
    bridge::settle(call, outcome);
    // The call (window handle, command text, arguments) is released as it goes out of scope here.
}

} // namespace host::commands
