// Test support: reads back the reply scripts and event deliveries that a RecordingWindow received.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::testing {

struct ReadReply {
    std::uint64_t id;
    nlohmann::json value;
};

// Reads a reply script: the callback id it calls and the value it passes; nullopt for any other script.
inline std::optional<ReadReply> readReply(std::string const& script) {
    constexpr std::string_view kStart = "\n    if (window[\"_";
    if (script.rfind(kStart, 0) != 0)
        return std::nullopt;
    std::size_t const idEnd = script.find('"', kStart.size());
    std::uint64_t const id = std::stoull(script.substr(kStart.size(), idEnd - kStart.size()));
    std::string const call = "\"](";
    std::size_t const valueStart = script.find(call, idEnd + 1) + call.size();
    std::size_t const valueEnd = script.find(")\n    } else {", valueStart);
    std::string text = script.substr(valueStart, valueEnd - valueStart);
    constexpr std::string_view kParse = "JSON.parse('";
    if (text.rfind(kParse, 0) == 0) {
        std::string unescaped;
        for (std::size_t i = kParse.size(); i + 2 < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            unescaped.push_back(text[i]);
        }
        text = unescaped;
    }
    return ReadReply{id, nlohmann::json::parse(text)};
}

// Reads an event delivery script: the object handed to window.__HOST_DELIVER_EVENT__.
inline std::optional<nlohmann::json> readDelivery(std::string const& script) {
    constexpr std::string_view kStart = "window.__HOST_DELIVER_EVENT__(";
    if (script.rfind(kStart, 0) != 0 || script.back() != ')')
        return std::nullopt;
    return nlohmann::json::parse(script.substr(kStart.size(), script.size() - kStart.size() - 1));
}

} // namespace host::testing
