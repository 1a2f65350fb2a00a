// The run step: builds the application from the builder and the context on a platform, then runs its
// event loop.
#pragma once

#include "host/app/application_builder.h"
#include "host/app/application_context.h"
#include "host/base/result.h"
#include "host/platform/platform.h"

namespace host::app {

// Takes builder and context over and, in this order: refuses any thread but the process's first, loads
// the web engine, opens the toolkit, sets up the scopes, opens every window of the configuration's list
// in list order (each with its web view, no page loading yet), makes the message sink with the
// platform's native modules, calls the start-up hook once, starts every window's first navigation and
// runs the loop. After a successful build it never returns: closing the last labelled window ends the
// process with exit code 0. It comes back only with a build error, after releasing what it made; an
// error of the start-up hook comes back unchanged. An engine that cannot be loaded is the error of the
// first configured window's web view. Where the engine ends the start from inside, `failStart` takes
// the build error instead. Main thread only.
[[nodiscard]] Error runApplication(ApplicationBuilder builder, ApplicationContext context,
                                   platform::Platform& platform, platform::BuildFailureHandler failStart);

} // namespace host::app
