// The run step: builds the application from the builder and the context, then runs the event loop.
#pragma once

#include "host/base/result.h"
#include "host/app/application_builder.h"
#include "host/app/application_context.h"

#include <functional>

namespace host::app {

// Takes a build error that the run step cannot come back with, because the web engine failed from
// inside its own code while it started and cannot carry on: reports it as a returned build error is
// reported and ends the process. It never returns.
using BuildFailureHandler = std::function<void(Error const& failure)>;

// Takes builder and context over and, in this order: makes the event loop on the process's first
// thread (refused on any other), sets up the scopes, prepares, creates and registers every window of the
// configuration's list in list order (each with its web view), calls the start-up hook once and runs
// the loop. After a successful build it never returns: closing the last labelled window ends the
// process with exit code 0. It comes back only with a build error, after releasing what it made; an
// error of the start-up hook comes back unchanged. The toolkit and the web engine are loaded first: when
// they cannot be, the web view of the first configured window could not be created, with the system's
// code 2 (file not found). Where the engine ends the start from inside, `failStart` takes the build
// error instead. Main thread only.
[[nodiscard]] Error run(ApplicationBuilder builder, ApplicationContext context, BuildFailureHandler failStart);

} // namespace host::app
