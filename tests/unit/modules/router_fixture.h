// Test support: a module router over a scratch home folder, with a recording system opener, program
// starter and process hooks, and a helper that routes one call and reads back its one reply.
#pragma once

#include "host/config/host_configuration.h"
#include "host/modules/module_router.h"
#include "tests/unit/modules/reply_reader.h"
#include "tests/unit/support/main_thread_stand_in.h"
#include "tests/unit/support/recording_window.h"
#include "tests/unit/support/recording_opener.h"
#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::testing {

// One recorded call of the fixture's program starter, with the program name and the argument list
// it got; the defaulted equality lets a test compare the whole `started` list against an expected
// one.
struct StartedProgram {
    std::string program;
    std::vector<std::string> arguments;
    friend bool operator==(StartedProgram const&, StartedProgram const&) = default;
};

// How a call was settled.
struct Answer {
    // True only when the last reply found carried kSuccessId; when no reply arrives it stays false
    // and `value` stays null, so a missing reply reads like a refusal unless `replies` is checked.
    bool resolved = false;
    nlohmann::json value;
    std::size_t replies = 0; // how many reply scripts the call produced
};

// Each routed call gets these two ids as its success and failure callbacks, and route tells the
// outcome apart by the id a reply names, so the two values must differ.
inline constexpr std::uint64_t kSuccessId = 10;
inline constexpr std::uint64_t kFailureId = 20;

class RouterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs without a
        // scratch root.
        ASSERT_FALSE(tree.root().empty());
        home = tree.folder("home");
        data = tree.folder("data");
        security::UserFolders folders;
        folders.home = home;
        folders.dataHome = data;
        // Only the path is set here; the Documents folder is not created.
        folders.documents = home / "Documents";
        auto variables = security::PathVariables::fromUserFolders(folders, config::kIdentifier);
        // The app's configured scopes are expanded with variables taken from the scratch folders
        // rather than the user's real ones.
        auto scopes = security::setUpScopes(config::makeSecuritySettings().scopes, variables);
        ASSERT_TRUE(scopes);
        auto pattern = security::ShellOpenPattern::compile();
        ASSERT_TRUE(pattern);
        opener = std::make_shared<RecordingOpener>();
        modules::ProcessControl control;
        // Exit records the code instead of ending the test process.
        control.exit = [this](int code) { exitCodes.push_back(code); };
        // Relaunch counts every attempt, then fails with `relaunchFailure` when a test has set it.
        control.relaunch = [this]() -> Result<void> {
            ++relaunches;
            if (relaunchFailure)
                return makeError(ErrorKind::System, *relaunchFailure);
            return {};
        };
        // `route` waits on this pool to go idle, so every worker job a call starts has finished
        // before its reply is read.
        workers = std::make_shared<modules::WorkerPool>(2);
        modules::ModuleServices services{
            .scopes = *scopes,
            .pathVariables = variables,
            .shellOpenPattern = *pattern,
            .systemOpener = opener,
            .programStarter = [this](std::string const& program,
                                     std::vector<std::string> const& arguments) -> Result<void> {
                // The call is recorded before `startFailure` is checked, so a failed start still
                // shows up in `started`.
                started.push_back({program, arguments});
                if (startFailure)
                    return makeError(ErrorKind::System, *startFailure);
                return {};
            },
            .processControl = control,
            .workers = workers,
        };
        router = std::make_unique<modules::ModuleRouter>(std::move(services));
        window = std::make_shared<RecordingWindow>("main");
    }

    void TearDown() override {
        // The router is destroyed first, and the main-thread queue is drained afterwards, so any
        // task still queued runs while the fixture's members are alive.
        router.reset();
        runPostedTasks();
    }

    // Routes a call of `module` with `arguments` from `from` (window "main" by default), lets the workers
    // and the main-thread queue finish, and reads the call's reply.
    Answer route(std::string const& module, nlohmann::json arguments,
                 std::shared_ptr<RecordingWindow> const& from = nullptr) {
        std::shared_ptr<RecordingWindow> const target = from ? from : window;
        // Only scripts written after this count belong to this call; earlier ones are skipped.
        std::size_t const before = target->scripts.size();
        router->route(module, bridge::InvokeCall{target, "host", std::move(arguments), kSuccessId, kFailureId});
        // The workers are waited on before the queue is drained, so work that a worker posts to
        // the main thread is still run before the scripts are scanned.
        workers->waitUntilIdle();
        runPostedTasks();
        Answer answer;
        // Scripts that are not replies are skipped, and when several replies arrive the last one
        // decides `resolved` and `value` while `replies` counts them all.
        for (std::size_t i = before; i < target->scripts.size(); ++i) {
            if (auto reply = readReply(target->scripts[i])) {
                ++answer.replies;
                answer.resolved = reply->id == kSuccessId;
                answer.value = reply->value;
            }
        }
        return answer;
    }

    // The same, with {"message": message} as the arguments.
    Answer call(std::string const& module, nlohmann::json message,
                std::shared_ptr<RecordingWindow> const& from = nullptr) {
        return route(module, nlohmann::json{{"message", std::move(message)}}, from);
    }

    ScratchFolder tree;
    std::filesystem::path home;
    std::filesystem::path data;
    std::shared_ptr<RecordingOpener> opener;
    std::vector<StartedProgram> started;
    // When set, every later program start fails with this text after being recorded.
    std::optional<std::string> startFailure;
    std::vector<int> exitCodes;
    int relaunches = 0;
    std::optional<std::string> relaunchFailure;
    std::shared_ptr<modules::WorkerPool> workers;
    std::unique_ptr<modules::ModuleRouter> router;
    std::shared_ptr<RecordingWindow> window;
};

} // namespace host::testing
