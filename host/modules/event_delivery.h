// The script by which the host delivers an event to one page listener: it calls the page-side function
// window.__HOST_DELIVER_EVENT__ with one JSON object, which calls the listener's callback property
// window["_" + handler] with {event, windowLabel, payload, id}.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::modules {

// The host's own events.
inline constexpr std::string_view kFileDropEvent = "host://file-drop";
inline constexpr std::string_view kFileDropHoverEvent = "host://file-drop-hover";
inline constexpr std::string_view kFileDropCancelledEvent = "host://file-drop-cancelled";
// Delivered straight to the handler given at registration, with listener id 0.
inline constexpr std::string_view kGlobalShortcutEvent = "host://global-shortcut";

struct EventDelivery {
    std::string event;                      // the event name
    std::optional<std::string> windowLabel; // the window the event was emitted for; null when for all
    nlohmann::json payload;                 // null when the event has none
    std::uint64_t listenerId = 0;           // the id "listen" answered
    std::uint64_t handler = 0;              // the listener's callback identifier
};

// "window.__HOST_DELIVER_EVENT__({"event":…,"windowLabel":…,"payload":…,"id":…,"handler":…})", the
// object written by the JSON writer (never joined from strings); ill-formed UTF-8 in a text is replaced
// by U+FFFD so that writing never fails.
std::string makeEventDeliveryScript(EventDelivery const& delivery);

} // namespace host::modules
