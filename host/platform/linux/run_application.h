// The run step on GTK and WebKitGTK, inside the host's module.
#pragma once

#include "host/base/result.h"
#include "host/app/application_builder.h"
#include "host/app/application_context.h"
#include "host/app/run.h"

namespace host::gtk {

// The run step as host::app::run describes it, once the module is loaded.
[[nodiscard]] Error runApplication(app::ApplicationBuilder builder, app::ApplicationContext context,
                                   app::BuildFailureHandler failStart);

} // namespace host::gtk
