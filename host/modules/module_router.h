// Built-in call routing: the bridge hands every call that names a module here; the router checks the
// module and the operation against what this host has, decodes the "message" object and runs the
// operation or hands it to the native modules. Every call is settled exactly once.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/event_hub.h"
#include "host/modules/native_modules.h"
#include "host/modules/process_control.h"
#include "host/modules/program_starter.h"
#include "host/modules/worker_pool.h"
#include "host/security/path_variables.h"
#include "host/security/scopes.h"
#include "host/security/shell_open_pattern.h"
#include "host/platform_api/system_opener.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace host::modules {

// The modules this host has, read from the call's module name once (any other name is refused with
// moduleNotEnabled()); the names in the same order.
enum class Module { App, Process, Fs, Window, Shell, Event, Dialog, Notification, GlobalShortcut, Clipboard };
inline constexpr std::array<std::string_view, 10> kModuleNames = {
    "App", "Process", "Fs", "Window", "Shell", "Event", "Dialog", "Notification", "GlobalShortcut", "Clipboard"};

inline std::string_view moduleName(Module module) {
    return kModuleNames[static_cast<std::size_t>(module)];
}

enum class ProcessOperation { Exit, Relaunch };
inline constexpr std::array<std::string_view, 2> kProcessOperations = {"exit", "relaunch"};
enum class EventOperation { Listen, Unlisten, Emit };
inline constexpr std::array<std::string_view, 3> kEventOperations = {"listen", "unlisten", "emit"};

// What the modules work with. Every pointer must be set.
struct ModuleServices {
    std::shared_ptr<security::Scopes> scopes;
    security::PathVariables pathVariables;
    security::ShellOpenPattern shellOpenPattern;
    std::shared_ptr<platform_api::SystemOpener> systemOpener;
    ProgramStarter programStarter = startProgram;
    ProcessControl processControl = ProcessControl::system();
    std::shared_ptr<WorkerPool> workers = std::make_shared<WorkerPool>(2);
};

class ModuleRouter {
  public:
    explicit ModuleRouter(ModuleServices services);

    // Routes one call of `moduleName` (the message's `__hostModule`). The operation is call.arguments
    // ["message"]["cmd"]. Refuses, settling the call with the text: a module this host lacks
    // (moduleNotEnabled), a missing or ill-typed field (the decoder's texts), an operation the module
    // lacks (the allow-list refusal for Window, apiNotInAllowList for App "show"/"hide", the allow-list
    // refusal for the Shell execute family before anything runs, unknownOperation otherwise), a bad
    // event name or window label. App, Process, Shell and Event settle before route returns; Fs settles
    // later from its worker, through the main thread; native modules settle as they document. Main thread.
    void route(std::string const& moduleName, bridge::InvokeCall call);

    // Installs the native-UI modules; until then their calls are refused with noNativeImplementation().
    void setNativeModules(std::shared_ptr<NativeModules> modules) { m_native = std::move(modules); }

    // The page listeners, for the host's own events (file drops) and for forgetting a window's
    // listeners when its document is replaced. Main thread.
    EventHub& events() { return m_events; }

    // The shared scopes, for growth by file drops and for the asset protocol.
    std::shared_ptr<security::Scopes> const& scopes() const { return m_services.scopes; }

  private:
    // Each reads the operation's name into its module's enum first, refusing an unknown one with the
    // module's text, and then runs the operation or hands it on.
    void routeProcess(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call);
    void routeFs(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call);
    void routeShell(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call);
    void routeEvent(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call);
    void routeWindow(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call);
    // Dialog, Notification, GlobalShortcut and Clipboard, whose operations go to the native side as read.
    template <typename Operation, std::size_t N, typename Handler>
    void routeNative(Module module, std::array<std::string_view, N> const& names, std::string_view name,
                     nlohmann::json const& message, bridge::InvokeCall call, Handler handler);

    ModuleServices m_services;
    EventHub m_events;
    std::shared_ptr<NativeModules> m_native;
};

} // namespace host::modules
