// Starts that fail: each writes exactly one diagnostic line naming thread "main", its place and its
// message, releases what it made and ends with exit code 101.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace host::testing {
namespace {

bool hasLine(std::vector<std::string> const& lines, std::string const& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(StartFailure, WritesOneDiagnosticAndEndsWith101) {
    auto display = XDisplay::open();
    if (!display)
        HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    struct Case {
        char const* name;
        char const* scenario;
        // The diagnostic's beginning (thread and place) and its whole message.
        char const* site;
        char const* message;
        std::vector<std::string> outputWanted;
        std::vector<std::string> outputRefused;
        std::map<std::string, std::string> environment;
    };
    Case const cases[] = {
        {"no window labelled main: every listed window is made first",
         "entry-no-main-window",
         "thread 'main' failed at src\\main:31:49: ",
         "called a required value that was absent",
         {"engine first", "engine second"},
         {},
         {}},
        {"the random source fails before the configuration exists",
         "entry-failing-random-source",
         "thread 'main' failed at host/app/application_builder.cpp:",
         "failed to generate invoke key: getrandom: Function not implemented (os error 38); /dev/urandom: No such "
         "file or directory (os error 2)",
         {},
         {"configuration made"},
         {}},
        {"the web engine cannot be created",
         "entry-engine-failure",
         "thread 'main' failed at src\\main:41:10: ",
         "error while running the application: web view of window `main` could not be created: the web engine's "
         "runtime is missing /nonexistent/WebKitWebProcess: No such file or directory (os error 2)",
         {},
         {},
         {}},
        {"the event loop is made off the first thread",
         "entry-off-first-thread",
         "thread 'main' failed at src\\main:41:10: ",
         "error while running the application: the event loop must be made on the process's first thread",
         {},
         {},
         {}},
        {"there is no display",
         "entry-until-loaded",
         "thread 'main' failed at src\\main:41:10: ",
         "error while running the application: cannot open the display",
         {},
         {"loaded main kelsor://localhost"},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder data;
        auto environment = c.environment;
        environment["XDG_DATA_HOME"] = data.path().string();
        auto host = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {c.scenario}, environment);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->waitForExit(), 101);
        auto const lines = host->ownErrorLines();
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
        std::string const& line = lines.front();
        EXPECT_EQ(line.rfind(c.site, 0), 0u) << line;
        ASSERT_GT(line.size(), std::string(c.message).size());
        EXPECT_TRUE(line.ends_with(std::string(": ") + c.message)) << line;
        for (auto const& wanted : c.outputWanted)
            EXPECT_TRUE(hasLine(host->outputLines(), wanted)) << wanted;
        for (auto const& refused : c.outputRefused)
            EXPECT_FALSE(hasLine(host->outputLines(), refused)) << refused;
    }
}

// The file the dynamic loader gives for the web engine's library, as it is loaded into this program.
std::string engineLibraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&webkit_get_major_version), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

// The program `name` on the PATH, or empty.
std::string toolOnPath(std::string const& name) {
    char const* path = std::getenv("PATH");
    std::string const folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        auto const end = std::min(folders.find(':', start), folders.size());
        auto const candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// The options of unshare for a mount namespace to hide files in: a private copy of the mounts where the
// root is a mount point; in a chroot, where it is not and unshare cannot change its propagation, the
// mounts as they are, provided none is shared (so nothing mounted inside reaches the outer namespace).
std::optional<std::vector<std::string>> mountNamespaceOptions(std::string const& unshare) {
    if (unshare.empty())
        return std::nullopt;
    if (HostProcess::runTool({unshare, "--mount", "true"}) == 0)
        return std::vector<std::string>{"--mount"};
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        if (line.find(" shared:") != std::string::npos)
            return std::nullopt;
    }
    if (HostProcess::runTool({unshare, "--mount", "--propagation", "unchanged", "true"}) == 0)
        return std::vector<std::string>{"--mount", "--propagation", "unchanged"};
    return std::nullopt;
}

// The engine hidden from outside, as on a machine where it is not installed: the host runs in a mount
// namespace of its own where /dev/null is bound over one of the engine's files. Each such start ends with
// the one diagnostic and 101; with a file the engine never reads hidden the same way, it starts.
TEST(StartFailure, EngineHiddenFromTheHostEndsWith101) {
    auto display = XDisplay::open();
    if (!display)
        HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    std::string const unshare = toolOnPath("unshare");
    auto const namespaceOptions = mountNamespaceOptions(unshare);
    if (!namespaceOptions) {
        if (std::getenv("CI"))
            FAIL() << "unshare --mount (util-linux, as root) is needed to hide the engine";
        HOST_NEEDED_BUT_MISSING("unshare --mount does not work here (util-linux, as root)");
    }
    std::filesystem::path const helpers = HOST_ENGINE_HELPER_DIR;
    std::string const library = engineLibraryPath();
    ASSERT_FALSE(library.empty());
    for (char const* helper : {"WebKitWebProcess", "WebKitNetworkProcess"})
        ASSERT_TRUE(std::filesystem::exists(helpers / helper)) << "the engine starts its helpers from " << helpers;
    TemporaryFolder folder;
    auto const unused = folder.path() / "unused";
    std::ofstream(unused) << "never read by the engine";
    // The engine's library reached through another folder, which holds none of its helpers.
    auto const elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_symlink(library, elsewhere / std::filesystem::path(library).filename());

    std::string const failed = "thread 'main' failed at src\\main:41:10: error while running the application: "
                               "web view of window `main` could not be created: ";
    struct Case {
        char const* name;
        std::string hidden;
        std::vector<std::string> host;
        int exitCode;
        // The start of the one diagnostic line, and a part that must follow it; empty for a start that works.
        std::string diagnostic;
        std::string detail;
        std::map<std::string, std::string> environment;
    };
    Case const cases[] = {
        {"the engine's library",
         library,
         {HOST_EXECUTABLE},
         101,
         failed + "the web engine could not be loaded (" + library,
         "): No such file or directory (os error 2)",
         {}},
        {"the engine's web process",
         (helpers / "WebKitWebProcess").string(),
         {HOST_EXECUTABLE},
         101,
         failed + "the web engine could not start: ",
         (helpers / "WebKitWebProcess").string(),
         {}},
        {"the engine's network process",
         (helpers / "WebKitNetworkProcess").string(),
         {HOST_EXECUTABLE},
         101,
         failed + "the web engine could not start: ",
         (helpers / "WebKitNetworkProcess").string(),
         {}},
        {"a file the engine does not use",
         unused.string(),
         {HOST_TEST_HOST_EXECUTABLE, "entry-until-loaded"},
         0,
         "",
         "",
         {}},
        {"nothing hidden, the engine's library loaded from another folder",
         unused.string(),
         {HOST_TEST_HOST_EXECUTABLE, "entry-until-loaded"},
         0,
         "",
         "",
         {{"LD_LIBRARY_PATH", elsewhere.string()}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder data;
        std::vector<std::string> arguments = *namespaceOptions;
        for (std::string const& argument :
             {std::string("--"), std::string("/bin/sh"), std::string("-c"),
              std::string("mount --bind /dev/null \"$1\" && shift && exec \"$@\""), std::string("sh"), c.hidden})
            arguments.push_back(argument);
        arguments.insert(arguments.end(), c.host.begin(), c.host.end());
        auto environment = c.environment;
        environment["XDG_DATA_HOME"] = data.path().string();
        auto host = HostProcess::start(unshare, arguments, environment);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->waitForExit(), c.exitCode);
        auto const lines = host->ownErrorLines();
        if (c.diagnostic.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            EXPECT_TRUE(hasLine(host->outputLines(), "loaded main kelsor://localhost"));
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
        EXPECT_EQ(lines.front().rfind(c.diagnostic, 0), 0u) << lines.front();
        EXPECT_NE(lines.front().find(c.detail, c.diagnostic.size()), std::string::npos) << lines.front();
    }
}

// The place of a failed invoke key is a line and a column inside the host.
TEST(StartFailure, NamesTheInvokeKeysPlaceWithLineAndColumn) {
    auto host = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"entry-failing-random-source"}, {});
    ASSERT_TRUE(host);
    EXPECT_EQ(host->waitForExit(), 101);
    auto const lines = host->ownErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    std::string const prefix = "thread 'main' failed at host/app/application_builder.cpp:";
    std::string const place = lines.front().substr(prefix.size(), lines.front().find(": ") - prefix.size());
    auto const colon = place.find(':');
    ASSERT_NE(colon, std::string::npos) << place;
    EXPECT_GT(std::stoi(place.substr(0, colon)), 0) << place;
    EXPECT_GT(std::stoi(place.substr(colon + 1)), 0) << place;
}

// No page message reaches the command handler before the start-up hook has returned, even when the
// hook turns the event loop while it works.
TEST(StartOrder, NoPageMessageReachesTheHandlerBeforeTheHookReturned) {
    auto display = XDisplay::open();
    if (!display)
        HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    TemporaryFolder data;
    auto host =
        HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"message-order"}, {{"XDG_DATA_HOME", data.path().string()}});
    ASSERT_TRUE(host);
    // The page closes its window after its load event, which ends the process.
    EXPECT_EQ(host->waitForExit(), 0);
    auto const& lines = host->outputLines();
    std::vector<std::string> const expected = {
        "setup returned",
        "invoke start-up-script top kelsor://localhost/message_order.html after-setup",
        "invoke page-script after-setup",
        "invoke load after-setup",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace host::testing
