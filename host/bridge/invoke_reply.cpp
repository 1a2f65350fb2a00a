// Writing reply scripts.
#include "host/bridge/invoke_reply.h"

#include <nlohmann/json.hpp>

namespace host::bridge {

namespace {

// Compact JSON, keeping non-ASCII text as UTF-8; refuses invalid UTF-8 with the writer's message.
Result<std::string> writeJson(nlohmann::json const& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (nlohmann::json::exception const& exception) {
        return makeError(ErrorKind::InvalidInput, exception.what());
    }
}

} // namespace

std::string replyValueText(std::string const& json) {
    if (json.size() <= kJsonParseThreshold || (json.front() != '{' && json.front() != '['))
        return json;
    std::string escaped;
    escaped.reserve(json.size() + json.size() / 16 + 16);
    for (char c : json) {
        if (c == '\\' || c == '\'')
            escaped.push_back('\\');
        escaped.push_back(c);
        if (escaped.size() >= kMaxEscapedLength)
            return json;
    }
    return "JSON.parse('" + escaped + "')";
}

std::string makeReplyScript(std::uint64_t id, std::string const& valueText) {
    std::string const idText = std::to_string(id);
    std::string script;
    script.reserve(valueText.size() + 256);
    script += "\n    if (window[\"_";
    script += idText;
    script += "\"]) {\n      window[\"_";
    script += idText;
    script += "\"](";
    script += valueText;
    script += ")\n    } else {\n      console.warn(\"";
    script += kBridgeConsoleTag;
    script += " Couldn't find callback id ";
    script += idText;
    script += " in window. This happens when the app is reloaded while ";
    script += kNativeSideName;
    script += " is running an asynchronous operation.\")\n    }";
    return script;
}

std::string makeInvokeReply(Outcome const& outcome, std::uint64_t callback, std::uint64_t error) {
    auto json = writeJson(outcome.value);
    if (!json) {
        // The error text is plain ASCII from the writer, so writing it cannot fail in turn.
        return makeReplyScript(error, nlohmann::json(json.error().text).dump());
    }
    std::uint64_t const id = outcome.kind == Outcome::Kind::Resolved ? callback : error;
    return makeReplyScript(id, replyValueText(*json));
}

} // namespace host::bridge
