// The built application as the start-up hook and the built-in modules see it: the labelled windows that
// are open. The platform layer implements it.
#pragma once

#include "host/platform_api/window.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::platform_api {

class Application {
  public:
    virtual ~Application() = default;

    // A shared handle of the open window labelled `label`, or null when no such window is open.
    // Releasing the handle leaves the window open. Main thread only.
    virtual WindowHandle windowByLabel(std::string_view label) const = 0;

    // The labels of the open windows, in the order they were created. Main thread only.
    virtual std::vector<std::string> windowLabels() const = 0;
};

} // namespace host::platform_api
