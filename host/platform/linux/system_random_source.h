// The operating system's cryptographic random source on Linux: getrandom, without the toolkit.
#pragma once

#include "host/platform_api/random_source.h"

namespace host::gtk {

// Fills with getrandom(2), waiting for the pool at boot; a failure names getrandom and the os error.
platform_api::RandomSource systemRandomSource();

} // namespace host::gtk
