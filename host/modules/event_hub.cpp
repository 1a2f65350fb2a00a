// Registering page listeners and delivering events to them.
#include "host/modules/event_hub.h"

#include "host/modules/event_delivery.h"

#include <algorithm>

namespace host::modules {

std::uint64_t EventHub::listen(platform_api::WindowHandle const& window, std::string event, std::optional<std::string> target,
                               std::uint64_t handler) {
    std::uint64_t const id = m_nextId++;
    m_listeners.push_back(Listener{id, window, window.get(), std::move(event), std::move(target), handler});
    return id;
}

void EventHub::unlisten(platform_api::Window const& window, std::string_view event, std::uint64_t id) {
    std::erase_if(m_listeners, [&](Listener const& listener) {
        return listener.id == id && listener.event == event && listener.windowKey == &window;
    });
}

void EventHub::forgetWindow(platform_api::Window const& window) {
    std::erase_if(m_listeners, [&](Listener const& listener) { return listener.windowKey == &window; });
}

std::size_t EventHub::emit(std::string_view event, std::optional<std::string> const& windowLabel,
                           nlohmann::json const& payload) {
    return deliver(event, windowLabel, payload, nullptr);
}

std::size_t EventHub::emitToWindow(platform_api::Window const& window, std::string_view event, nlohmann::json const& payload) {
    return deliver(event, window.label(), payload, &window);
}

std::size_t EventHub::deliver(std::string_view event, std::optional<std::string> const& windowLabel,
                              nlohmann::json const& payload, platform_api::Window const* onlyWindow) {
    // Closed windows leave their listeners behind; drop them before delivering.
    std::erase_if(m_listeners, [](Listener const& listener) { return listener.window.expired(); });
    // A listener's callback may lead to another listen or emit once the page answers, but delivery only
    // queues scripts in the page, so the list does not change while it is walked. Copy the matches first
    // all the same: a window implementation may run scripts synchronously.
    std::vector<std::pair<platform_api::WindowHandle, EventDelivery>> deliveries;
    for (Listener const& listener : m_listeners) {
        if (listener.event != event)
            continue;
        if (onlyWindow && listener.windowKey != onlyWindow)
            continue;
        if (windowLabel && listener.target && *listener.target != *windowLabel)
            continue;
        if (auto window = listener.window.lock()) {
            deliveries.emplace_back(std::move(window), EventDelivery{std::string(event), windowLabel, payload,
                                                                     listener.id, listener.handler});
        }
    }
    for (auto const& [window, delivery] : deliveries)
        window->evaluateScript(makeEventDeliveryScript(delivery));
    return deliveries.size();
}

} // namespace host::modules
