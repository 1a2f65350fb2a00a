// The host's entry: the builder (and with it the invoke key) first, then the two hooks, then the
// application context in the order of its pieces, then the window shell's run step.
#include "host/host_entry.h"

#include "host/bridge/reply_responder.h"
#include "host/config/package_info.h"
#include "host/shell/application_builder.h"
#include "host/shell/run.h"
#include "host/stand_in_page.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace host {

namespace {

// The places the diagnostics name, and their fixed messages.
constexpr char kRequiredResultSite[] = "src\\main:40:14";
constexpr char kSetupSite[] = "src\\main:31:49";
constexpr char kRunSite[] = "src\\main:41:10";
constexpr std::string_view kRequiredValueAbsent = "called a required value that was absent";
constexpr std::string_view kRequiredResultFailed = "called a required result that was an error: ";
constexpr std::string_view kRunFailed = "error while running the application: ";

// The one diagnostic line of a fatal failure.
void reportFatal(std::string const& site, std::string_view message) {
    std::fprintf(stderr, "thread 'main' failed at %s: %.*s\n", site.c_str(), static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
}

} // namespace

void invokeHandler(bridge::InvokeCall call) {
    // FIXME: the command table; until then every command is unknown.
    bridge::settle(call, bridge::Outcome::rejected("command " + call.command + " not found"));
}

Result<void> setupHook(shell::Application& application) {
    if (!application.windowByLabel(config::kMainWindowLabel)) {
        reportFatal(kSetupSite, kRequiredValueAbsent);
        return makeError(ErrorKind::Fatal, std::string(kRequiredValueAbsent));
    }
    return {};
}

void startHost(StartInputs const& inputs) {
    auto builder = shell::ApplicationBuilder::create(inputs.randomSource);
    if (!builder)
        return reportFatal(shell::ApplicationBuilder::invokeKeySite(), builder.error().text);
    builder->setCommandHandler(invokeHandler);
    builder->setSetupHook(setupHook);

    shell::ApplicationContext context;
    context.configuration = std::make_shared<config::HostConfiguration const>(inputs.makeConfiguration());
    context.assetServer = makeStandInAssetServer();
    // FIXME: the two compiled-in icons; the window keeps the system's icon until they are embedded.
    auto packageInfo = config::makePackageInfo();
    if (!packageInfo)
        return reportFatal(kRequiredResultSite, std::string(kRequiredResultFailed) + packageInfo.error().text);
    context.packageInfo = std::move(*packageInfo);
    // FIXME: the shell scope's compiled shell-open pattern (a compile failure reports at kRequiredResultSite).

    Error const failure = shell::run(std::move(*builder), std::move(context));
    // A Fatal error was reported where it was raised; every other one is a build error of the run step.
    if (failure.kind != ErrorKind::Fatal)
        reportFatal(kRunSite, std::string(kRunFailed) + failure.text);
}

void hostEntry() { startHost(StartInputs{shell::systemRandomSource(), config::makeHostConfiguration}); }

} // namespace host

#ifndef HOST_WITHOUT_PROCESS_ENTRY
int main() {
    host::hostEntry();
    return host::kFatalExitCode;
}
#endif
