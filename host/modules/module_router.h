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
#include <memory>
#include <string>
#include <string_view>

namespace host::modules {

inline constexpr std::string_view kProcessModule = "Process";
inline constexpr std::string_view kEventModule = "Event";

// The modules this host has; any other name is refused with moduleNotEnabled().
inline constexpr std::array<std::string_view, 10> kModuleNames = {
    "App", "Process", "Fs", "Window", "Shell", "Event", "Dialog", "Notification", "GlobalShortcut", "Clipboard"};

inline constexpr std::array<std::string_view, 2> kProcessOperations = {"exit", "relaunch"};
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
    void routeProcess(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call);
    void routeFs(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call);
    void routeShell(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call);
    void routeEvent(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call);
    void routeWindow(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call);
    void routeNative(std::string_view moduleName, std::string const& operation, nlohmann::json const& message,
                     bridge::InvokeCall call);

    ModuleServices m_services;
    EventHub m_events;
    std::shared_ptr<NativeModules> m_native;
};

} // namespace host::modules
