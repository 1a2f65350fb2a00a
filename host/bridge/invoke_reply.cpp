// Writing reply scripts.
#include "host/bridge/invoke_reply.h"

#include "host/base/log_tag.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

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

namespace {

// The reply script around a value text of `valueSize` bytes that `writeValue` puts at the pointer it
// is given.
template <typename WriteValue>
std::string makeReplyScriptWith(std::uint64_t id, std::size_t valueSize, WriteValue const& writeValue) {
    std::string const idText = std::to_string(id);
    std::string script;
    script.reserve(valueSize + 512); // the fixed text and three identifiers fit, so a long value is never moved
    script += "\n    if (window[\"_";
    script += idText;
    script += "\"]) {\n      window[\"_";
    script += idText;
    script += "\"](";
    std::size_t const at = script.size();
    script.resize(at + valueSize);
    writeValue(script.data() + at);
    script += ")\n    } else {\n      console.warn(\"";
    script += kHostLogTag;
    script += " Couldn't find callback id ";
    script += idText;
    script += " in window. This happens when the app is reloaded while ";
    script += kNativeSideName;
    script += " is running an asynchronous operation.\")\n    }";
    return script;
}

// The decimal texts of the byte values, and their lengths.
struct ByteTexts {
    char text[256][3];
    unsigned char length[256];
    ByteTexts() {
        for (int value = 0; value < 256; ++value) {
            std::string const digits = std::to_string(value);
            length[value] = static_cast<unsigned char>(digits.size());
            for (std::size_t i = 0; i < digits.size(); ++i)
                text[value][i] = digits[i];
        }
    }
};

} // namespace

std::string makeReplyScript(std::uint64_t id, std::string const& valueText) {
    return makeReplyScriptWith(id, valueText.size(),
                               [&](char* out) { valueText.copy(out, valueText.size()); });
}

std::string makeByteArrayReply(std::span<unsigned char const> bytes, std::uint64_t callback) {
    static ByteTexts const texts;
    // "[" digits and commas "]": the JSON text, which has no backslash or quote to escape, so the
    // JSON.parse form is the same text inside "JSON.parse('" and "')".
    std::size_t json = 2 + (bytes.empty() ? 0 : bytes.size() - 1);
    for (unsigned char const byte : bytes)
        json += texts.length[byte];
    bool const parsed = json > kJsonParseThreshold && json < kMaxEscapedLength;
    constexpr std::string_view kOpen = "JSON.parse('";
    constexpr std::string_view kClose = "')";
    std::size_t const valueSize = json + (parsed ? kOpen.size() + kClose.size() : 0);
    return makeReplyScriptWith(callback, valueSize, [&](char* out) {
        if (parsed)
            out = std::copy(kOpen.begin(), kOpen.end(), out);
        *out++ = '[';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i != 0)
                *out++ = ',';
            unsigned char const byte = bytes[i];
            for (unsigned char k = 0; k < texts.length[byte]; ++k)
                *out++ = texts.text[byte][k];
        }
        *out++ = ']';
        if (parsed)
            std::copy(kClose.begin(), kClose.end(), out);
    });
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
