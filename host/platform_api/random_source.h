// The operating system's cryptographic random source, as the platform layer uses it for the invoke key.
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <functional>
#include <span>

namespace host::platform_api {

// Fills every byte of its argument, or fails with Error{System, the source's message}.
using RandomSource = std::function<Result<void>(std::span<std::uint8_t>)>;

} // namespace host::platform_api
