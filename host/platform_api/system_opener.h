// The system's default handler for an address: the one way the host opens anything outside itself.
#pragma once

#include "host/base/result.h"

#include <memory>
#include <string>

namespace host::platform_api {

class SystemOpener {
public:
    virtual ~SystemOpener() = default;

    // The name of the operation as trace lines show it, without "()".
    virtual std::string const& operationName() const = 0;

    // Hands `address`, unchanged and as one item, to the default handler of its scheme; no shell and no
    // command line. Returns once the system has accepted or refused it, with Error{System, message}.
    virtual Result<void> open(std::string const& address) = 0;
};


} // namespace host::platform_api
