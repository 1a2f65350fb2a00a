// The platform layer's module: the one object through which the process reaches GTK and WebKitGTK.
#include "host/platform/linux/gio_opener.h"
#include "host/platform/linux/run_application.h"
#include "host/platform/platform.h"

#include <memory>
#include <string_view>

namespace host::gtk {

namespace {

class GtkPlatform final : public platform::Platform {
  public:
    Error run(app::ApplicationBuilder builder, app::ApplicationContext context,
              app::BuildFailureHandler failStart) override {
        return runApplication(std::move(builder), std::move(context), std::move(failStart));
    }

    std::shared_ptr<platform_api::SystemOpener> systemOpener() override { return std::make_shared<GioOpener>(); }
};

} // namespace

} // namespace host::gtk

// The factory that the process looks up by name.
static_assert(std::string_view(host::platform::kPlatformFactoryName) == "kelsorPlatform");
extern "C" __attribute__((visibility("default"))) host::platform::Platform* kelsorPlatform() {
    static host::gtk::GtkPlatform platform;
    return &platform;
}
