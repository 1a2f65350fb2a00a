// The run step over a platform that only records what it is asked: the order of the steps, and where each
// failure stops the build and what it leaves behind.
#include "host/app/run_application.h"

#include "host/app/application_builder.h"
#include "host/app/application_context.h"
#include "host/config/host_configuration.h"

#include "tests/unit/support/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host::app {
namespace {

using ::testing::ElementsAre;

// The step at which the fake platform fails, if any.
enum class FailAt { Nothing, LoadEngine, StartToolkit, CreateSecondWindow, AttachSecondWindow };

// A window that logs only navigation and its own release, the release from its destructor. The log
// then shows when the run step drops each window, and in what order.
class FakeWindow final : public platform::PlatformWindow {
  public:
    FakeWindow(std::string label, std::vector<std::string>& log) : m_label(std::move(label)), m_log(log) {}
    ~FakeWindow() override { m_log.push_back("release " + m_label); }

    std::string const& label() const override { return m_label; }
    std::string currentUrl() const override { return {}; }
    void evaluateScript(std::string const&) override {}
    void setMessageHandler(MessageHandler) override {}
    // The handler is kept but never called.
    void setDestroyHandler(DestroyHandler handler) override { m_destroy = std::move(handler); }
    void navigate(std::string const& address) override { m_log.push_back("navigate " + m_label + " " + address); }

  private:
    std::string m_label;
    std::vector<std::string>& m_log;
    DestroyHandler m_destroy;
};

// A platform that appends each step it is asked for to `log`. At the step `m_failAt` names, it
// fails with a fixed error.
class FakePlatform final : public platform::Platform {
  public:
    FakePlatform(FailAt failAt, std::filesystem::path dataHome) : m_failAt(failAt), m_dataHome(std::move(dataHome)) {}

    Result<void> loadEngine() override {
        log.push_back("loadEngine");
        if (m_failAt == FailAt::LoadEngine)
            return makeError(ErrorKind::System, "no engine (os error 2)");
        return {};
    }
    Result<void> startToolkit() override {
        log.push_back("startToolkit");
        if (m_failAt == FailAt::StartToolkit)
            return makeError(ErrorKind::System, "cannot open the display");
        return {};
    }
    platform_api::RandomSource randomSource() override { return {}; }
    security::UserFolders userFolders() override {
        log.push_back("userFolders");
        // The first two folders are both the scratch folder; the other two are unknown.
        return security::UserFolders{m_dataHome, m_dataHome, std::nullopt, std::nullopt};
    }
    // `makeWebContext` receives this as the language "de-CH", as the expected logs show.
    std::optional<std::string> preferredLocale() override { return "de_CH.UTF-8"; }
    Result<void> makeWebContext(platform::WebContextOptions const& options, assets::AssetServer const&,
                                assets::LocalAssetServer const&) override {
        log.push_back("makeWebContext " + options.language.value_or("-"));
        return {};
    }
    Result<std::shared_ptr<platform::PlatformWindow>> createWindow(config::WindowSettings const& settings,
                                                                   assets::RgbaIcon const&) override {
        log.push_back("createWindow " + settings.label);
        // Only the window labelled "second" fails, so by then the first window already exists and
        // must be released.
        if (m_failAt == FailAt::CreateSecondWindow && settings.label == "second")
            return makeError(ErrorKind::System, "no window today");
        // Each window shares the platform's log, so its release line lands in order among the
        // platform's steps.
        return std::shared_ptr<platform::PlatformWindow>(std::make_shared<FakeWindow>(settings.label, log));
    }
    Result<void> attachWebView(platform::PlatformWindow& window, config::WindowSettings const&,
                               std::vector<std::string> const& scripts, platform::BuildFailureHandler const&) override {
        log.push_back("attachWebView " + window.label() + (scripts.empty() ? " without scripts" : ""));
        if (m_failAt == FailAt::AttachSecondWindow && window.label() == "second")
            return makeError(ErrorKind::System, "engine refused (os error 2)");
        return {};
    }
    std::shared_ptr<modules::NativeModules> makeNativeModules(platform::NativeModuleInputs) override {
        log.push_back("makeNativeModules");
        return nullptr;
    }
    // `EXPECT_EXIT` runs its body in a child process and can only match that process's output. So
    // the log up to the loop is printed to standard error for the test to compare.
    void runEventLoop() override {
        log.push_back("runEventLoop");
        // Everything up to here, for the test that watches the process end.
        for (auto const& line : log)
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    void quitEventLoop() override {}
    void releaseWebContext() override { log.push_back("releaseWebContext"); }
    std::shared_ptr<platform_api::SystemOpener> systemOpener() override { return nullptr; }

    // Public so that tests can read it after the run.
    std::vector<std::string> log;

  private:
    FailAt m_failAt;
    std::filesystem::path m_dataHome;
};

// Copies the default configuration's first window once per label, changing only the label.
// Repeated labels are allowed, so a duplicate-label failure can be built.
config::HostConfiguration twoWindows(std::vector<std::string> const& labels) {
    config::HostConfiguration configuration = config::makeHostConfiguration();
    config::WindowSettings const model = configuration.windows.front();
    configuration.windows.clear();
    for (auto const& label : labels) {
        configuration.windows.push_back(model);
        configuration.windows.back().label = label;
    }
    return configuration;
}

// One run of the step: a scratch folder, a fake platform on it, a builder whose key source fills
// sevens, hooks that log, and a configuration with the given windows.
struct StartRun {
    // Declared first, so it exists before `platform` is built from its root, and it is destroyed
    // last.
    std::unique_ptr<host::testing::ScratchFolder> data = std::make_unique<host::testing::ScratchFolder>();
    FakePlatform platform;
    std::optional<ApplicationBuilder> builder;
    ApplicationContext context;
    std::vector<std::string>* hookSaw = nullptr;

    StartRun(FailAt failAt, std::vector<std::string> const& labels, std::optional<Error> hookFailure = std::nullopt)
        : platform(failAt, data->root()) {
        auto made = ApplicationBuilder::create([](std::span<std::uint8_t> bytes) -> Result<void> {
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{7});
            return {};
        });
        // The source never fails, so `made` always holds a builder here.
        builder.emplace(std::move(*made));
        builder->setStartupScriptMaker(
            [](bridge::WindowPreparation const& preparation) { return std::vector<std::string>{preparation.window.label}; });
        // Logs how many windows exist when the hook runs, then returns `hookFailure` if one was
        // given.
        builder->setSetupHook([this, hookFailure](platform_api::Application& windows) -> Result<void> {
            platform.log.push_back("hook sees " + std::to_string(windows.windowLabels().size()) + " windows");
            if (hookFailure)
                return *hookFailure;
            return {};
        });
        builder->setMessageSinkFactory([this](MessageSinkInputs const&) -> platform_api::MessageSink {
            platform.log.push_back("messageSink");
            return {};
        });
        context.configuration = std::make_shared<config::HostConfiguration const>(twoWindows(labels));
    }

    // Takes the builder and context by move, so a `StartRun` can run only once. The failure
    // callback ignores what it is given.
    Error run() { return runApplication(std::move(*builder), std::move(context), platform, [](Error const&) {}); }
};

TEST(RunApplication, BuildsInOrderThenNavigatesAfterTheHookAndRunsTheLoop) {
    // Expects the step to end the child with code 0 after the loop, and the anchored pattern
    // matches the whole printed log. `userFolders` is asked twice. Both windows navigate only
    // after the sink and the hook, in configuration order.
    EXPECT_EXIT(
        {
            StartRun run(FailAt::Nothing, {"main", "second"});
            (void)run.run();
        },
        ::testing::ExitedWithCode(0),
        "^loadEngine\nstartToolkit\nuserFolders\ncreateWindow main\nuserFolders\nmakeWebContext de-CH\n"
        "attachWebView main\ncreateWindow second\nattachWebView second\nmessageSink\nhook sees 2 windows\n"
        "navigate main kelsor://localhost\nnavigate second kelsor://localhost\nrunEventLoop\n");
}

// One failing start: where the platform fails, the window labels, an optional hook error, the
// expected error text and the full expected log.
struct FailureCase {
    char const* name;
    FailAt failAt;
    std::vector<std::string> labels;
    std::optional<Error> hookFailure;
    std::string text;
    std::vector<std::string> log;
};

class RunApplicationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunApplicationFailure, StopsThereAndReleasesWhatItMade) {
    FailureCase const& c = GetParam();
    std::vector<std::string> log;
    {
        StartRun run(c.failAt, c.labels, c.hookFailure);
        // The log is copied while `run` is still alive. Any release lines in it therefore come
        // from the run step itself, not from `StartRun`'s destruction.
        Error const failure = run.run();
        EXPECT_EQ(failure.text, c.text);
        log = run.platform.log;
    }
    EXPECT_EQ(log, c.log);
}

// The steps shared by both second-window failures, up to the creation of the second window.
std::vector<std::string> const kUpToSecond = {"loadEngine",         "startToolkit",       "userFolders",
                                              "createWindow main",  "userFolders",        "makeWebContext de-CH",
                                              "attachWebView main", "createWindow second"};

std::vector<std::string> joined(std::vector<std::string> head, std::vector<std::string> const& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Failures before the web context exists leave nothing behind. Every later failure releases the
// windows made so far, newest first, and then the web context. An engine failure is reported as a
// web-view failure of the first window. A duplicate label is caught after the first window is
// attached, before a second `createWindow`. A failing hook stops the run before any navigation.
INSTANTIATE_TEST_SUITE_P(
    Steps, RunApplicationFailure,
    ::testing::Values(
        FailureCase{"engine", FailAt::LoadEngine, {"main"}, std::nullopt,
                    "web view of window `main` could not be created: no engine (os error 2)", {"loadEngine"}},
        FailureCase{"display", FailAt::StartToolkit, {"main"}, std::nullopt, "cannot open the display",
                    {"loadEngine", "startToolkit"}},
        FailureCase{"window", FailAt::CreateSecondWindow, {"main", "second"}, std::nullopt,
                    "window `second` could not be created: no window today",
                    joined(kUpToSecond, {"release main", "releaseWebContext"})},
        FailureCase{"webView", FailAt::AttachSecondWindow, {"main", "second"}, std::nullopt,
                    "web view of window `second` could not be created: engine refused (os error 2)",
                    joined(kUpToSecond, {"attachWebView second", "release second", "release main", "releaseWebContext"})},
        FailureCase{"label", FailAt::Nothing, {"main", "main"}, std::nullopt, "a window labelled `main` already exists",
                    {"loadEngine", "startToolkit", "userFolders", "createWindow main", "userFolders",
                     "makeWebContext de-CH", "attachWebView main", "release main", "releaseWebContext"}},
        FailureCase{"hook", FailAt::Nothing, {"main"}, makeError(ErrorKind::Refused, "no main"), "no main",
                    {"loadEngine", "startToolkit", "userFolders", "createWindow main", "userFolders",
                     "makeWebContext de-CH", "attachWebView main", "messageSink", "hook sees 1 windows", "release main",
                     "releaseWebContext"}}),
    [](auto const& info) { return std::string(info.param.name); });

// Runs the step on a new thread. It must refuse there before asking the platform for anything, so
// the log stays empty.
TEST(RunApplication, RefusesAnyThreadButTheFirstBeforeAskingThePlatform) {
    std::vector<std::string> log;
    std::string text;
    std::thread([&] {
        StartRun run(FailAt::Nothing, {"main"});
        text = run.run().text;
        log = run.platform.log;
    }).join();
    EXPECT_EQ(text, "the event loop must be made on the process's first thread");
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace host::app
