// The platform-free view of one labelled window with its web view, as the bridge, the dispatcher and the
// built-in modules see it. The platform layer implements it.
#pragma once

#include <memory>
#include <string>

namespace host::platform_api {

class Window {
public:
    virtual ~Window() = default;

    // The window's label, for example "main".
    virtual std::string const& label() const = 0;

    // The address of the web view's top-level document; empty before the first navigation. Main thread.
    virtual std::string currentUrl() const = 0;

    // Runs `script` in the top-level document. The result, and whether it threw, are ignored; a window
    // whose web view is gone ignores the call. Main thread only.
    virtual void evaluateScript(std::string const& script) = 0;
};

using WindowHandle = std::shared_ptr<Window>;

} // namespace host::platform_api
