// How the Process module ends or restarts the host: hooks, so that tests watch the request instead of
// losing their own process.
#pragma once

#include "host/base/result.h"

#include <functional>

namespace host::modules {

struct ProcessControl {
    // Ends the process with `code`. The default flushes the standard streams and calls std::exit.
    std::function<void(int code)> exit;
    // Starts a new instance of the host with the same arguments, then ends this one with code 0. Comes
    // back only when the new instance cannot start (or from a test hook).
    std::function<Result<void>()> relaunch;

    // The real hooks: exit as above; relaunch starts /proc/self/exe with the arguments read from
    // /proc/self/cmdline and exits (when the new instance cannot start, the running one stays).
    static ProcessControl system();
};

} // namespace host::modules
