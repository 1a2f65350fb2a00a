// The table key of a request path.
#pragma once

#include <string>
#include <string_view>

namespace host::assets {

// Returns the key of `requestPath`: its components split at "/" and "\" alike, empty and "." components
// dropped, ".." kept as a component (nothing is resolved), joined with "/" behind one leading "/". So
// "a//b", "a\b" and "./a/b" all give "/a/b", and only the empty path gives "/". Pure; any thread.
[[nodiscard]] std::string assetKeyFor(std::string_view requestPath);

} // namespace host::assets
