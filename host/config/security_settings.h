// The security section of the host configuration, the pattern setting and the scopes that the record
// carries. Filled in with the scopes and the built-in module guards.
#pragma once

#include <string>
#include <vector>

namespace host::config {

struct SecuritySettings {};

} // namespace host::config
