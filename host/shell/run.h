// The run step: builds the application from the builder and the context, then runs the event loop.
#pragma once

#include "host/base/result.h"
#include "host/shell/application_builder.h"
#include "host/shell/application_context.h"

namespace host::shell {

// Takes builder and context over and, in this order: makes the event loop on the process's first
// thread (refused on any other), sets up the scopes, prepares, creates and registers every window of the
// configuration's list in list order (each with its web view), calls the start-up hook once and runs
// the loop. After a successful build it never returns: closing the last labelled window ends the
// process with exit code 0. It comes back only with a build error, after releasing what it made; an
// error of the start-up hook comes back unchanged. Main thread only.
[[nodiscard]] Error run(ApplicationBuilder builder, ApplicationContext context);

} // namespace host::shell
