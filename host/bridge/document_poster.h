// What the web process's document poster and the platform layer agree on. In every document the host's web
// process extension defines a native poster on the window before any script runs; the web view layer
// script takes it for `ipc` and removes the property. Each text it posts travels to the platform layer
// stamped with the address of the document whose poster it is, read from the document itself at the
// moment it posts, so every gate decides from the document that really posted.
#pragma once

#include <string_view>

namespace host::bridge {

// The window property that holds the native poster until the web view layer script takes it.
inline constexpr std::string_view kDocumentPosterProperty = "__KELSOR_DOCUMENT_POSTER__";

// The name of the engine's user message that carries one posted text: parameters "(ssb)", the posting
// document's address, the text, and whether the document is that of the top-level frame.
inline constexpr std::string_view kPostedTextMessage = "kelsor.posted-text";

// Posted by the web view layer script when the top-level document calls window.close(); the platform layer
// consumes it and destroys the window, whatever the document's history.
inline constexpr std::string_view kCloseRequestText = "__WEBVIEW_CLOSE__";

} // namespace host::bridge
