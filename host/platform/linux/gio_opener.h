// The system opener on Linux: GIO's launch of the default handler registered for an address's scheme.
#pragma once

#include "host/platform_api/system_opener.h"

namespace host::gtk {

class GioOpener final : public platform_api::SystemOpener {
public:
    std::string const& operationName() const override;

    // Launches the default handler for the address's scheme with the address as its one argument (GIO
    // spawns the handler directly, without a shell) and returns once the handler has been started. A
    // failure carries GIO's message, trailing white space removed, then " (os error <GIO code>)".
    Result<void> open(std::string const& address) override;
};

} // namespace host::gtk
