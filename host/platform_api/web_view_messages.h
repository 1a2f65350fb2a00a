// The names the page side of the bridge and the platform layer's web view layer share: the engine's message
// handler that page script posts through, and the web view layer's own texts, which never reach the bridge.
#pragma once

#include <string_view>

namespace host::platform_api {

// Page script posts with window.webkit.messageHandlers[kMessageHandlerName].postMessage(text).
inline constexpr std::string_view kMessageHandlerName = "kelsor";

// Posted by the web view layer script for frameless-window resizing; window "main" has a frame.
inline constexpr std::string_view kLeftMouseDownText = "__WEBVIEW_LEFT_MOUSE_DOWN__";
inline constexpr std::string_view kMouseMoveText = "__WEBVIEW_MOUSE_MOVE__";

// True for the web view layer's own texts, which the layer consumes itself.
inline constexpr bool isWebViewLayerText(std::string_view text) {
    return text == kLeftMouseDownText || text == kMouseMoveText;
}

} // namespace host::platform_api
