// The run step on GTK and WebKitGTK, inside the window shell's module.
#pragma once

#include "host/base/result.h"
#include "host/shell/application_builder.h"
#include "host/shell/application_context.h"
#include "host/shell/run.h"

namespace host::gtk {

// The run step as host::shell::run describes it, once the module is loaded.
[[nodiscard]] Error runApplication(shell::ApplicationBuilder builder, shell::ApplicationContext context,
                                   shell::BuildFailureHandler failStart);

} // namespace host::gtk
