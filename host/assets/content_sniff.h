// Recognises a body's kind from its leading bytes (its file signature), the way a browser's sniffer would:
// executables, WebAssembly, images, audio, video, fonts, archives, documents, and among texts HTML, XML
// and shell scripts.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace host::assets {

// Returns the content type of the first signature that `body` starts with, or nothing when none matches.
// A byte-order mark alone gives "text/plain". Pure; any thread.
[[nodiscard]] std::optional<std::string_view> sniffContentType(std::span<unsigned char const> body);

} // namespace host::assets
