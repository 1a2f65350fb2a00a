// The Notification module's "notification" call read into a plain request, and the rule for its icon.
#pragma once

#include "host/base/result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace host::modules {

struct NotificationRequest {
    std::string title;
    std::string body; // empty when none was given
    // The desktop's icon field: an icon name as given, or a "file://" address for an absolute path;
    // empty when no icon was given.
    std::string icon;
};

// Reads `options` (an object): `title` (string, required), `body` and `icon` (optional strings; other
// keys are ignored, as the page's Notification options carry more). Refuses a missing or ill-typed
// field with the decoder's texts.
Result<NotificationRequest> decodeNotification(nlohmann::json const& message);

} // namespace host::modules
