// The page listeners of events, across every window, and event delivery to them: page-to-page events
// ("emit" of the Event module) and the host's own events (file drops, global shortcuts).
//
// Who hears an event: a listener of the same name whose window is still open and that either has no
// target label or whose target is the event's window label; an event for no window in particular
// (emitted without a label) reaches every listener of its name.
#pragma once

#include "host/platform_api/window.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::modules {

class EventHub {
  public:
    // Registers a listener of `event` in `window`, calling the page callback `handler` on delivery.
    // Returns the listener's id (never 0). Main thread.
    std::uint64_t listen(platform_api::WindowHandle const& window, std::string event, std::optional<std::string> target,
                         std::uint64_t handler);

    // Removes the listener `id` of `event` that `window` registered; unknown ids are ignored. Main thread.
    void unlisten(platform_api::Window const& window, std::string_view event, std::uint64_t id);

    // Delivers an event to every listener that hears it (see above), in the order they registered.
    // Returns how many listeners it reached. Main thread.
    std::size_t emit(std::string_view event, std::optional<std::string> const& windowLabel,
                     nlohmann::json const& payload);

    // Delivers a host event of `window` (its label as the event's label) to that window's listeners
    // only. Returns how many it reached. Main thread.
    std::size_t emitToWindow(platform_api::Window const& window, std::string_view event, nlohmann::json const& payload);

    // Drops every listener of `window`: its document is gone (a reload or navigation made a new one, whose
    // callback properties start empty). Main thread.
    void forgetWindow(platform_api::Window const& window);

    std::size_t listenerCount() const { return m_listeners.size(); }

  private:
    struct Listener {
        std::uint64_t id;
        std::weak_ptr<platform_api::Window> window;
        platform_api::Window const* windowKey; // identity only, never dereferenced
        std::string event;
        std::optional<std::string> target;
        std::uint64_t handler;
    };

    std::size_t deliver(std::string_view event, std::optional<std::string> const& windowLabel,
                        nlohmann::json const& payload, platform_api::Window const* onlyWindow);

    std::vector<Listener> m_listeners;
    std::uint64_t m_nextId = 1;
};

} // namespace host::modules
