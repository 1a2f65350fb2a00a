// One accepted page call as the bridge hands it to the dispatcher or a built-in module.
#pragma once

#include "host/platform_api/window.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace host::bridge {

struct InvokeCall {
    platform_api::WindowHandle window;  // the reply goes to this window
    std::string command;         // the message's `cmd`, exactly as received
    nlohmann::json arguments;    // every top-level key but cmd, callback, error, the key and __hostModule
    std::uint64_t callback = 0;  // success-callback identifier
    std::uint64_t error = 0;     // failure-callback identifier
};

} // namespace host::bridge
