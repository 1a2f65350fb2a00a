// The application builder: made first at start, it makes the per-run invoke key and holds the hooks and
// the bridge pieces that the run step builds the application from.
//
//     auto builder = ApplicationBuilder::create(platform.randomSource());
//     if (!builder) report(builder.error());
//     builder->setInvokeHandler(invokeHandler).setSetupHook(setupHook);
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_key.h"
#include "host/platform_api/application.h"
#include "host/app/message_sink.h"
#include "host/platform_api/random_source.h"
#include "host/bridge/window_preparation.h"

#include <functional>
#include <string>

namespace host::app {

// The one-shot start-up hook: called once, on the main thread, after every configured window exists and
// before the event loop runs. An error it returns ends the start; the run step hands it back unchanged,
// so the place that the hook's error names (Error::site) stays the one its diagnostic names.
using SetupHook = std::function<Result<void>(platform_api::Application& application)>;

class ApplicationBuilder {
  public:
    // Makes the builder with its defaults and the invoke key from `randomSource`. Fails with the key's
    // error ("failed to generate invoke key: " + the source's error) when the source fails, with the
    // place inside the host where the key was made as its site ("host/app/application_builder.cpp:L:C").
    // Nothing else is made before the key.
    static Result<ApplicationBuilder> create(platform_api::RandomSource const& randomSource);

    // Replaces the command handler; the default one is released at once.
    ApplicationBuilder& setInvokeHandler(InvokeHandler handler);
    // Replaces the start-up hook; the default one (which does nothing) is released at once.
    ApplicationBuilder& setSetupHook(SetupHook hook);
    // Replaces the maker of each window's start-up scripts (by default, none).
    ApplicationBuilder& setStartupScriptMaker(bridge::StartupScriptMaker maker);
    // Replaces the maker of the page-message sink (by default, one that drops every message).
    ApplicationBuilder& setMessageSinkFactory(MessageSinkFactory factory);

    bridge::InvokeKey const& invokeKey() const { return m_invokeKey; }
    InvokeHandler const& invokeHandler() const { return m_invokeHandler; }
    bridge::StartupScriptMaker const& startupScriptMaker() const { return m_startupScriptMaker; }
    MessageSinkFactory const& messageSinkFactory() const { return m_messageSinkFactory; }

    // Hands the start-up hook over once; later calls give an empty function.
    SetupHook takeSetupHook();

  private:
    explicit ApplicationBuilder(bridge::InvokeKey key);

    bridge::InvokeKey m_invokeKey;
    InvokeHandler m_invokeHandler;
    SetupHook m_setupHook;
    bridge::StartupScriptMaker m_startupScriptMaker;
    MessageSinkFactory m_messageSinkFactory;
};

} // namespace host::app
