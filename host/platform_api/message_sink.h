// Where the platform layer hands each text that a page posted.
#pragma once

#include "host/platform_api/window.h"

#include <functional>
#include <string>

namespace host::platform_api {

// Takes one posted text with the labelled window whose page posted it. Non-text messages and the web
// view layer's own texts never reach it. Main thread, one message at a time.
using MessageSink = std::function<void(WindowHandle const& window, std::string const& text)>;

} // namespace host::platform_api
