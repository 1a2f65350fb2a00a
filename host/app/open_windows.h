// The labelled windows the host has open, and the one way it opens one: the window's start-up scripts,
// its native window, its web view, its registration under its label, then its first navigation. The run
// step opens the configured windows this way, and the Window module's "createWebview" opens the page's.
#pragma once

#include "host/app/application_builder.h"
#include "host/app/application_context.h"
#include "host/base/result.h"
#include "host/platform/platform.h"
#include "host/platform_api/application.h"
#include "host/platform_api/message_sink.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::app {

// The build error of a window that could not be made, and of its web view, in the one form each cause
// takes.
Error windowError(std::string const& label, Error const& cause);
Error webViewError(std::string const& label, Error const& cause);

class OpenWindows final : public platform_api::Application {
  public:
    // Every reference must outlive the registry; `failStart` is the run step's handler of a build error
    // the engine cannot come back from.
    OpenWindows(platform::Platform& platform, ApplicationBuilder const& builder, ApplicationContext const& context,
                platform::BuildFailureHandler failStart);
    // Releases every window still open, newest first.
    ~OpenWindows() override;

    OpenWindows(OpenWindows const&) = delete;
    OpenWindows& operator=(OpenWindows const&) = delete;

    platform_api::WindowHandle windowByLabel(std::string_view label) const override;
    std::vector<std::string> windowLabels() const override;

    // Opens window `settings.label`, whose pages see `windowLabels` as the window list: refuses a label
    // in use (Refused, modules::windowLabelTaken, for the start and the page alike); otherwise prepares the scripts, makes the window, the web context with the
    // first one, the web view, and registers the window. No page loads yet: see navigate.
    Result<std::shared_ptr<platform::PlatformWindow>> open(config::WindowSettings const& settings,
                                                           std::vector<std::string> const& windowLabels);

    // Starts the first navigation of an opened window to its configured address.
    void navigate(platform::PlatformWindow& window, config::WindowSettings const& settings) const;

    // Gets every text that any window's pages post from now on.
    void setMessageSink(platform_api::MessageSink sink) { m_messageSink = std::move(sink); }
    // Called once no labelled window is left (popups do not count).
    void setLastWindowClosedHandler(std::function<void()> handler) { m_lastWindowClosed = std::move(handler); }

    bool empty() const { return m_windows.empty(); }

  private:
    Result<void> ensureWebContext();
    void remove(std::string const& label);

    platform::Platform& m_platform;
    ApplicationBuilder const& m_builder;
    ApplicationContext const& m_context;
    platform::BuildFailureHandler m_failStart;
    bool m_hasWebContext = false;
    std::vector<std::shared_ptr<platform::PlatformWindow>> m_windows;
    platform_api::MessageSink m_messageSink;
    std::function<void()> m_lastWindowClosed;
};

} // namespace host::app
