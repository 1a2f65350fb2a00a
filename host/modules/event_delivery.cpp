// Writing event delivery scripts.
#include "host/modules/event_delivery.h"

namespace host::modules {

std::string makeEventDeliveryScript(EventDelivery const& delivery) {
    nlohmann::json object = nlohmann::json::object();
    object["event"] = delivery.event;
    // An absent label is written as JSON null rather than left out, so the page always finds the
    // key.
    object["windowLabel"] = delivery.windowLabel ? nlohmann::json(*delivery.windowLabel) : nlohmann::json(nullptr);
    object["payload"] = delivery.payload;
    object["id"] = delivery.listenerId;
    object["handler"] = delivery.handler;
    return "window.__HOST_DELIVER_EVENT__(" + object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ")";
}

} // namespace host::modules
