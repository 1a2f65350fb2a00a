// The built application on GTK: the registry of labelled windows, the one web context and the page-
// message sink, kept until the process ends.
#pragma once

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/native_window.h"
#include "host/platform_api/application.h"
#include "host/app/message_sink.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host::gtk {

class RunningApplication final : public platform_api::Application {
  public:
    RunningApplication() = default;
    // Destroys every window still open, then the web context.
    ~RunningApplication() override;

    RunningApplication(RunningApplication const&) = delete;
    RunningApplication& operator=(RunningApplication const&) = delete;

    platform_api::WindowHandle windowByLabel(std::string_view label) const override;
    std::vector<std::string> windowLabels() const override;

    // Registers `window` under its label; its messages go to the sink and its destruction unregisters it.
    void addWindow(std::shared_ptr<NativeWindow> window);

    // The native windows in creation order.
    std::vector<std::shared_ptr<NativeWindow>> const& windows() const { return m_windows; }

    // The native window labelled `label`, or null.
    std::shared_ptr<NativeWindow> nativeWindow(std::string_view label) const;

    void setMessageSink(platform_api::MessageSink sink) { m_messageSink = std::move(sink); }

    // Called once no labelled window is left (popups do not count).
    void setLastWindowClosedHandler(std::function<void()> handler) { m_lastWindowClosed = std::move(handler); }

    // The web context, made with the first web view and shared by all later ones.
    WebKitWebContext* webContext() const { return m_webContext.get(); }
    void setWebContext(GObjectPtr<WebKitWebContext> context) { m_webContext = std::move(context); }

  private:
    void removeWindow(std::string const& label);

    GObjectPtr<WebKitWebContext> m_webContext;
    std::vector<std::shared_ptr<NativeWindow>> m_windows;
    platform_api::MessageSink m_messageSink;
    std::function<void()> m_lastWindowClosed;
};

} // namespace host::gtk
