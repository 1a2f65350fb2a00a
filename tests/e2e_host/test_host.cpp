// The test host: the host's own entry and run step, started with test inputs that the end-to-end tests
// and the start-up benchmark name as the first argument. It reports what it sees on standard output,
// one line per event, so that standard error holds only what the host itself writes.
//
//     kelsor-test-host entry-no-main-window      the compiled-in windows relabelled "first" and "second"
//     kelsor-test-host entry-failing-random-source
//     kelsor-test-host entry-engine-failure      the engine's loader reports a missing runtime
//     kelsor-test-host entry-off-first-thread    the start runs on a second thread
//     kelsor-test-host entry-until-loaded        the real start; exits once window "main" has loaded
//     kelsor-test-host message-order             page messages against the start-up hook's return
//     kelsor-test-host page PATH                 window "main" opens tests/fixtures/e2e/PATH, with a
//                                                16 x 16 window icon
//     kelsor-test-host page-bad-icon PATH        the same with an icon one byte short
//     kelsor-test-host host-page PATH            the real start (bridge, modules, commands) with window
//                                                "main" on tests/fixtures/e2e/PATH
//     kelsor-test-host bridge PATH               the same with the bridge's start-up scripts and sink
//     kelsor-test-host bridge-bench PATH         the same, reporting only the page's results
#include "host/bridge/bridge_message_sink.h"
#include "host/bridge/reply_responder.h"
#include "host/bridge/startup_scripts.h"
#include "host/bridge/window_startup_scripts.h"
#include "host/base/start_diagnostic.h"
#include "host/base/percent_decoding.h"
#include "host/host_entry.h"
#include "host/platform/linux/engine_hooks.h"
#include "host/platform_api/app_origin.h"
#include "host/app/application_builder.h"
#include "host/app/run_application.h"
#include "host/platform/linux/platform_loader.h"

#include <glib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace host;

void report(std::string const& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A page of the fixtures reports to the test by requesting "/__report/<percent-encoded text>": the text
// goes to standard output as "page <text>" and the request gets an empty answer.
constexpr std::string_view kReportPath = "__report/";

// Serves files of the fixture folder under the app origin; anything else is a 404 with an empty body,
// a path under "fail/" is a server failure, one under "slow/" is served late and one under "download/"
// is an attachment. Text files name their type only as the content type,
// not as a header.
Result<assets::AssetResponse> serveFixture(std::string const& uri) {
    // Every host of the scheme serves the same files, so that a page can move to another origin.
    std::string path = uri.substr(0, uri.find_first_of("?#"));
    std::string const scheme = std::string(platform_api::kAppScheme) + "://";
    auto const pathStart = path.rfind(scheme, 0) == 0 ? path.find('/', scheme.size()) : std::string::npos;
    path = pathStart == std::string::npos ? "" : path.substr(pathStart + 1);
    // A slow target: answered after a while, so that a navigation to it stays pending (the loop waits).
    if (path.rfind("slow/", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        path.erase(0, 5);
    }
    if (path.rfind("fail/", 0) == 0)
        return makeError(ErrorKind::NotFound, "nothing to serve for " + path);
    assets::AssetResponse response;
    response.headers = {{"Access-Control-Allow-Origin", std::string(platform_api::kAppOrigin)}};
    // A target that the engine turns into a download.
    if (path.rfind("download/", 0) == 0) {
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"download.bin\"");
        response.contentType = "application/octet-stream";
        response.headers.emplace_back("Content-Type", response.contentType);
        return response;
    }
    if (path.rfind(kReportPath, 0) == 0) {
        report("page " + percentDecode(std::string_view(path).substr(kReportPath.size())));
        response.contentType = "text/plain";
        response.headers.emplace_back("Content-Type", response.contentType);
        return response;
    }
    std::ifstream file(std::filesystem::path(HOST_FIXTURES_DIR) / "e2e" / path, std::ios::binary);
    if (path.empty() || path.find("..") != std::string::npos || !file) {
        response.status = 404;
        response.reason = "Not Found";
        return response;
    }
    std::string const content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    void* body = std::malloc(content.size() + 1);
    std::memcpy(body, content.data(), content.size());
    response.body = MallocBuffer(body, content.size());
    response.contentType = path.ends_with(".html") ? "text/html"
                           : path.ends_with(".js") ? "text/javascript"
                                                   : "text/plain";
    if (response.contentType != "text/plain")
        response.headers.emplace_back("Content-Type", response.contentType);
    return response;
}

// Tells, from every document and frame, that start-up scripts run before the page's own.
constexpr char kStartupProbe[] = R"(
window.__startupProbe = "ran";
window.ipc.postMessage(
    "start-up-script " + (window === window.top ? "top " : "frame ") + location.href);
)";

config::HostConfiguration configurationWithPage(std::string const& page) {
    auto configuration = config::makeHostConfiguration();
    configuration.windows.front().url = config::WindowUrl{config::WindowUrl::Kind::LocalPath, page};
    return configuration;
}

// A 16 x 16 icon whose pixel at (x, y) is opaque with red x * 16, green y * 16 and blue 0x80.
assets::RgbaIcon testIcon() {
    constexpr std::uint32_t kSide = 16;
    assets::RgbaIcon icon{{}, kSide, kSide};
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            icon.rgba.insert(icon.rgba.end(),
                             {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 0x80, 0xff});
        }
    }
    return icon;
}

// Builds and runs the application the way the entry does, with a page from the fixtures and the test's
// own hooks. Returns the process's exit code after a failed start.
int runWithPage(std::string const& page, app::InvokeHandler handler, app::SetupHook hook,
                app::MessageSinkFactory sinks, bridge::StartupScriptMaker scripts = {},
                assets::RgbaIcon icon = testIcon()) {
    auto builder = app::ApplicationBuilder::create(gtk::linuxPlatform().randomSource());
    if (!builder)
        return kFatalExitCode;
    builder->setInvokeHandler(std::move(handler))
        .setSetupHook(std::move(hook))
        .setMessageSinkFactory(std::move(sinks));
    if (!scripts)
        scripts = [](bridge::WindowPreparation const&) {
            // The bridge's web view layer script first: it gives every document `ipc`, through which the
            // fixtures post.
            auto const bridgeScripts = bridge::makeStartupScripts(bridge::StartupScriptInputs{});
            return std::vector<std::string>{bridgeScripts[bridge::kWebViewLayerScript], kStartupProbe};
        };
    builder->setStartupScriptMaker(std::move(scripts));
    app::ApplicationContext context;
    context.configuration = std::make_shared<config::HostConfiguration const>(configurationWithPage(page));
    context.assetServer = serveFixture;
    context.windowIcon = std::move(icon);
    context.packageInfo = *config::makePackageInfo();
    // A failure that names its place (the start-up hook's) gets the entry's diagnostic line; a build
    // error of the run step is told as it is.
    auto reportBuildError = [](Error const& failure) {
        if (!failure.site.empty())
            writeStartDiagnostic(failure);
        else
            std::fprintf(stderr, "build error: %s\n", failure.text.c_str());
    };
    Error const failure = app::runApplication(std::move(*builder), std::move(context), gtk::linuxPlatform(), [reportBuildError](Error const& failure) {
        reportBuildError(failure);
        std::_Exit(kFatalExitCode);
    });
    reportBuildError(failure);
    return kFatalExitCode;
}

void reportLoads() {
    gtk::EngineHooks hooks;
    hooks.pageLoaded = [](std::string const& label, std::string const& uri) { report("loaded " + label + " " + uri); };
    gtk::setEngineHooks(std::move(hooks));
}

int pageScenario(std::string const& page, assets::RgbaIcon icon) {
    reportLoads();
    return runWithPage(
        page, invokeHandler, setupHook,
        [](app::MessageSinkInputs const&) -> platform_api::MessageSink {
            return [](platform_api::WindowHandle const& window, std::string const& text) {
                report("message\t" + window->label() + "\t" + window->currentUrl() + "\t" + text);
            };
        },
        {}, std::move(icon));
}

// The host's own start, with the app origin served from the fixtures instead of the embedded front end.
// Pages report through "/__report/" requests (see serveFixture).
// KELSOR_TEST_WINDOW_SIZE ("1280x800") sets window "main"'s size, as the bridge benchmark asks.
int hostPageScenario(std::string const& page) {
    reportLoads();
    startHost(StartInputs{gtk::linuxPlatform(), gtk::linuxPlatform().randomSource(),
                          [page] {
                              auto configuration = configurationWithPage(page);
                              if (char const* size = std::getenv("KELSOR_TEST_WINDOW_SIZE")) {
                                  char* rest = nullptr;
                                  configuration.windows.front().width = std::strtod(size, &rest);
                                  if (rest && *rest == 'x')
                                      configuration.windows.front().height = std::strtod(rest + 1, nullptr);
                              }
                              return configuration;
                          },
                          serveFixture});
    return kFatalExitCode;
}

// The bridge's own start-up scripts and message sink. Reports every posted text before the bridge takes
// it ("message\t<label>\t<address>\t<text>"), every call that reaches the command handler ("invoke <cmd>
// <arguments>") and every built-in module call ("module <name> <arguments>"). The command "echo" resolves
// with its arguments, "hold" is kept until the page posts the text "release" and is then resolved with
// "late"; "echo-value" resolves and "refuse-value" rejects with the argument `value`; every other command goes to the host's own handler. The stand-in modules resolve with null,
// and the permission query with true. For the round-trip benchmark (`quiet`), only texts beginning
// "result " and "done" are reported, "quiet" resolves with null, and the raw text "raw-ping" is answered
// by evaluating window.__rawPong() without the bridge ("raw-ping-distinct" with a script text of its own
// each time).
int bridgeScenario(std::string const& page, bool quiet) {
    static std::vector<bridge::InvokeCall> held;
    static bool reportAll = !quiet;
    auto handler = [](bridge::InvokeCall call, app::ApplicationContext const& context) {
        if (call.command == "quiet")
            return bridge::settle(call, bridge::Outcome::resolved(nullptr));
        report("invoke " + call.command + " " + call.arguments.dump());
        if (call.command == "echo")
            bridge::settle(call, bridge::Outcome::resolved(call.arguments));
        else if (call.command == "echo-value")
            bridge::settle(call, bridge::Outcome::resolved(call.arguments.value("value", nlohmann::json())));
        else if (call.command == "refuse-value")
            bridge::settle(call, bridge::Outcome::rejected(call.arguments.value("value", nlohmann::json())));
        else if (call.command == "hold")
            held.push_back(std::move(call));
        else
            invokeHandler(std::move(call), context);
    };
    auto sinks = [](app::MessageSinkInputs const& inputs) -> platform_api::MessageSink {
        auto modules = [](std::string const& module, bridge::InvokeCall call) {
            report("module " + module + " " + call.arguments.dump());
            bool const permissionQuery =
                call.arguments.value("/message/cmd"_json_pointer, std::string()) == "isNotificationPermissionGranted";
            bridge::settle(call, bridge::Outcome::resolved(permissionQuery ? nlohmann::json(true) : nlohmann::json()));
        };
        auto sink = bridge::makeBridgeMessageSink(app::bridgeSinkInputs(inputs), modules);
        return [sink](platform_api::WindowHandle const& window, std::string const& text) {
            if (text == "raw-ping")
                return window->evaluateScript("window.__rawPong()");
            static std::uint64_t distinct = 0;
            if (text == "raw-ping-distinct")
                return window->evaluateScript("window.__rawPong(" + std::to_string(++distinct) + ")");
            if (reportAll || text.starts_with("result ") || text == "done")
                report("message\t" + window->label() + "\t" + window->currentUrl() + "\t" + text);
            if (text == "release") {
                for (auto const& call : held)
                    bridge::settle(call, bridge::Outcome::resolved(std::string("late")));
                held.clear();
                return;
            }
            sink(window, text);
        };
    };
    return runWithPage(page, handler, setupHook, sinks, bridge::makeWindowStartupScripts);
}

// Turns the loop during the start-up hook, as a hook that waits on something would, so that a page
// that was already loading would have its messages delivered before the hook returns.
int messageOrderScenario() {
    static bool setupReturned = false;
    auto hook = [](platform_api::Application&) -> Result<void> {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
        while (std::chrono::steady_clock::now() < until) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        setupReturned = true;
        report("setup returned");
        return {};
    };
    auto handler = [](bridge::InvokeCall call, app::ApplicationContext const&) {
        report("invoke " + call.command + (setupReturned ? " after-setup" : " before-setup"));
    };
    auto sinks = [](app::MessageSinkInputs const& inputs) -> platform_api::MessageSink {
        return [&handler = inputs.invokeHandler, &context = inputs.context](platform_api::WindowHandle const& window,
                                                                             std::string const& text) {
            handler(bridge::InvokeCall{window, text, nlohmann::json::object(), 0, 0}, context);
        };
    };
    return runWithPage("message_order.html", handler, hook, sinks);
}

int entryScenario(std::string_view name) {
    StartInputs inputs{gtk::linuxPlatform(), gtk::linuxPlatform().randomSource(), config::makeHostConfiguration, {}};
    if (name == "entry-no-main-window") {
        inputs.makeConfiguration = [] {
            auto configuration = config::makeHostConfiguration();
            auto second = configuration.windows.front();
            configuration.windows.front().label = "first";
            second.label = "second";
            second.center = false;
            configuration.windows.push_back(second);
            return configuration;
        };
        gtk::EngineHooks hooks;
        hooks.loader = [](std::string const& label) -> Result<void> {
            report("engine " + label);
            return {};
        };
        gtk::setEngineHooks(std::move(hooks));
    } else if (name == "entry-failing-random-source") {
        inputs.randomSource = [](std::span<std::uint8_t>) -> Result<void> {
            return makeError(ErrorKind::System, "getrandom: Function not implemented (os error 38); /dev/urandom: "
                                                "No such file or directory (os error 2)");
        };
        inputs.makeConfiguration = [] {
            report("configuration made");
            return config::makeHostConfiguration();
        };
    } else if (name == "entry-engine-failure") {
        gtk::EngineHooks hooks;
        hooks.loader = [](std::string const&) -> Result<void> {
            return makeError(ErrorKind::System, "the web engine's runtime is missing /nonexistent/WebKitWebProcess: "
                                                "No such file or directory (os error 2)");
        };
        gtk::setEngineHooks(std::move(hooks));
    } else if (name == "entry-off-first-thread") {
        std::thread second([&inputs] { startHost(inputs); });
        second.join();
        return kFatalExitCode;
    } else if (name == "entry-until-loaded") {
        gtk::EngineHooks hooks;
        hooks.pageLoaded = [](std::string const& label, std::string const& uri) {
            report("loaded " + label + " " + uri);
            std::_Exit(0);
        };
        gtk::setEngineHooks(std::move(hooks));
    } else {
        std::fprintf(stderr, "unknown scenario %.*s\n", static_cast<int>(name.size()), name.data());
        return 2;
    }
    startHost(inputs);
    return kFatalExitCode;
}

} // namespace

int main(int argc, char** argv) {
    std::string_view const scenario = argc > 1 ? argv[1] : "";
    if (scenario == "page" && argc > 2)
        return pageScenario(argv[2], testIcon());
    if (scenario == "page-bad-icon" && argc > 2) {
        auto icon = testIcon();
        icon.rgba.pop_back();
        return pageScenario(argv[2], std::move(icon));
    }
    if (scenario == "host-page" && argc > 2)
        return hostPageScenario(argv[2]);
    if ((scenario == "bridge" || scenario == "bridge-bench") && argc > 2)
        return bridgeScenario(argv[2], scenario == "bridge-bench");
    if (scenario == "message-order")
        return messageOrderScenario();
    return entryScenario(scenario);
}
