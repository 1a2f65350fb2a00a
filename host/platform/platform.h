// What the core takes from a platform layer that the process loads when the run step asks for it: the
// layer's module links the toolkit and the web engine, the executable links neither. The module exports
// one function, named kPlatformFactoryName, that gives the layer's one Platform object.
#pragma once

#include "host/base/result.h"
#include "host/app/application_builder.h"
#include "host/app/application_context.h"
#include "host/app/run.h"
#include "host/platform_api/system_opener.h"

#include <memory>
#include <string>

namespace host::platform {

class Platform {
  public:
    virtual ~Platform() = default;

    // The run step on this platform, as `run` (run.h) describes it.
    [[nodiscard]] virtual Error run(app::ApplicationBuilder builder, app::ApplicationContext context,
                                    app::BuildFailureHandler failStart) = 0;

    // The platform's system opener. Any thread.
    virtual std::shared_ptr<platform_api::SystemOpener> systemOpener() = 0;
};

// The exported factory: `extern "C" host::platform::Platform* kelsorPlatform()`. The object it gives lives
// as long as the process; the module is never unloaded.
inline constexpr char kPlatformFactoryName[] = "kelsorPlatform";
using PlatformFactory = Platform* (*)();

// The build error of a web view that could not be created, in the one form every cause takes.
inline Error webViewError(std::string const& label, Error const& cause) {
    return makeError(cause.kind, "web view of window `" + label + "` could not be created: " + cause.text);
}

} // namespace host::platform
