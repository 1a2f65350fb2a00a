// The application builder and its defaults.
#include "host/app/application_builder.h"

#include "host/bridge/bridge.h"
#include "host/bridge/reply_responder.h"

#include <string_view>
#include <utility>
#if !(defined(__has_builtin) && __has_builtin(__builtin_COLUMN))
#include <source_location>
#endif

namespace host::app {

namespace {

// A place in the source, as a failed key's diagnostic names it. Taken with the compilers' builtins:
// std::source_location is missing where clang builds against this libstdc++ (the fuzz build), and GCC
// has no column builtin but gives the column through std::source_location.
#if defined(__has_builtin) && __has_builtin(__builtin_COLUMN)
#define HOST_SOURCE_COLUMN() __builtin_COLUMN()
#else
#define HOST_SOURCE_COLUMN() std::source_location::current().column()
#endif

std::string siteText(std::string_view file, unsigned line, unsigned column) {
    // Report the path from the source tree's root, not the build machine's absolute path.
    if (auto const root = file.rfind("host/"); root != std::string_view::npos)
        file.remove_prefix(root);
    return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Makes the key; a failure carries the caller's line and column as its site.
Result<bridge::InvokeKey> generateKey(platform_api::RandomSource const& source, char const* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE(), unsigned column = HOST_SOURCE_COLUMN()) {
    auto key = bridge::InvokeKey::generate(source);
    if (!key)
        return atSite(key.error(), siteText(file, line, column));
    return key;
}

} // namespace

Result<ApplicationBuilder> ApplicationBuilder::create(platform_api::RandomSource const& randomSource) {
    // The key comes first: nothing of the application may exist before it.
    auto key = generateKey(randomSource);
    if (!key)
        return key.error();
    return ApplicationBuilder(std::move(*key));
}

ApplicationBuilder::ApplicationBuilder(bridge::InvokeKey key)
    : m_invokeKey(std::move(key)),
      m_invokeHandler([](bridge::InvokeCall call, ApplicationContext const&) {
          bridge::settle(call, bridge::Outcome::rejected(std::string(bridge::kNoCommandHandlerText)));
      }),
      m_setupHook([](platform_api::Application&) -> Result<void> { return {}; }),
      m_startupScriptMaker([](bridge::WindowPreparation const&) { return std::vector<std::string>{}; }),
      m_messageSinkFactory([](MessageSinkInputs const&) -> platform_api::MessageSink {
          return [](platform_api::WindowHandle const&, std::string const&) {};
      }) {}

ApplicationBuilder& ApplicationBuilder::setInvokeHandler(InvokeHandler handler) {
    m_invokeHandler = std::move(handler);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setSetupHook(SetupHook hook) {
    m_setupHook = std::move(hook);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setStartupScriptMaker(bridge::StartupScriptMaker maker) {
    m_startupScriptMaker = std::move(maker);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setMessageSinkFactory(MessageSinkFactory factory) {
    m_messageSinkFactory = std::move(factory);
    return *this;
}

SetupHook ApplicationBuilder::takeSetupHook() { return std::exchange(m_setupHook, SetupHook{}); }

} // namespace host::app
