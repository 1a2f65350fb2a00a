// The platform layer's module: the one object through which the process reaches GTK and WebKitGTK.
#include "host/platform/linux/gtk_platform.h"

#include <string_view>

// The factory that the process looks up by name.
static_assert(std::string_view(host::platform::kPlatformFactoryName) == "kelsorPlatform");
extern "C" __attribute__((visibility("default"))) host::platform::Platform* kelsorPlatform() {
    static host::gtk::GtkPlatform platform;
    return &platform;
}
