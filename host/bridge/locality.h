// The locality test: whether a page address stands on the app origin, the only origin whose pages may call
// the host.
#pragma once

#include <string_view>

namespace host::bridge {

// True when `address` has the app origin's scheme (compared without regard to letter case, as schemes
// are), exactly its host ("localhost", compared byte for byte) and no port: an authority of "localhost"
// or "localhost:" followed by the end, "/", "?" or "#". An address with user information
// ("kelsor://x@localhost/"), a port, another host ("kelsor://localhost.evil/"), no "//" authority or an
// empty text is not local. Reads no state; any thread.
bool isLocalAddress(std::string_view address);

} // namespace host::bridge
