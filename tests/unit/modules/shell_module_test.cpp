/*
 * Exercises the Shell module's open command through RouterFixture. Without a `with` field, the
 * address goes unchanged to the recording system opener. With a known program name, the recording
 * starter receives the program and argument list given in a case table. Unknown names and
 * ill-formed messages are refused before anything is started or opened. A last test calls the real
 * startProgram against a shell script placed on PATH and checks that the address reaches it as one
 * unchanged argument.
 */
#include "host/modules/shell_module.h"

#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::StartedProgram;
using nlohmann::json;

using ShellOpen = host::testing::RouterFixture;

// Spaces, both kinds of quote, `&`, `;` and `|` are packed into one address, so any splitting or
// quoting on its way to a program would show up as a changed argument.
constexpr char kAddress[] = "https://example.com/a b?c=\"d\"&e='f';g|h";

TEST_F(ShellOpen, WithoutAProgramTheSystemOpenerGetsTheAddressUnchanged) {
    Answer const answer = call("Shell", {{"cmd", "open"}, {"path", kAddress}});
    EXPECT_TRUE(answer.resolved);
    EXPECT_TRUE(answer.value.is_null());
    EXPECT_EQ(opener->opened, (std::vector<std::string>{kAddress}));
    EXPECT_TRUE(started.empty());

    // The opener's error text comes back after a "failed to open: " prefix, and the call is
    // refused.
    opener->failure = "Operation not supported";
    Answer const failed = call("Shell", {{"cmd", "open"}, {"path", "mailto:ada@example.com"}});
    EXPECT_FALSE(failed.resolved);
    EXPECT_EQ(failed.value, "failed to open: Operation not supported");
}

TEST_F(ShellOpen, EachProgramNameHasItsLinuxMeaning) {
    struct Case {
        char const* with;
        std::optional<StartedProgram> started;
    };
    // "open" is mapped to a different program, "gio" gets an extra "open" argument before the
    // address, and "start" and "safari" are refused with the os error 2 text without the starter
    // being called.
    Case const cases[] = {
        {"open", StartedProgram{"xdg-open", {kAddress}}},
        {"start", std::nullopt},
        {"xdg-open", StartedProgram{"xdg-open", {kAddress}}},
        {"gio", StartedProgram{"gio", {"open", kAddress}}},
        {"gnome-open", StartedProgram{"gnome-open", {kAddress}}},
        {"kde-open", StartedProgram{"kde-open", {kAddress}}},
        {"wslview", StartedProgram{"wslview", {kAddress}}},
        {"firefox", StartedProgram{"firefox", {kAddress}}},
        {"google-chrome", StartedProgram{"google-chrome", {kAddress}}},
        {"chromium", StartedProgram{"chromium", {kAddress}}},
        {"safari", std::nullopt},
    };
    // The table must hold one case per name in kOpenProgramNames, so a newly added name fails here
    // until a case is written for it.
    ASSERT_EQ(std::size(cases), kOpenProgramNames.size());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.with);
        // Cleared per case so each comparison sees only that case's start.
        started.clear();
        Answer const answer = call("Shell", {{"cmd", "open"}, {"path", kAddress}, {"with", c.with}});
        if (c.started) {
            EXPECT_TRUE(answer.resolved);
            EXPECT_EQ(started, (std::vector<StartedProgram>{*c.started}));
        } else {
            EXPECT_FALSE(answer.resolved);
            EXPECT_EQ(answer.value, "failed to open: No such file or directory (os error 2)");
            EXPECT_TRUE(started.empty());
        }
    }
    // A program name routes every call to the starter and never to the system opener.
    EXPECT_TRUE(opener->opened.empty());

    // The starter's own failure text passes through with the same prefix.
    startFailure = "Permission denied (os error 13)";
    Answer const failed = call("Shell", {{"cmd", "open"}, {"path", kAddress}, {"with", "firefox"}});
    EXPECT_EQ(failed.value, "failed to open: Permission denied (os error 13)");
}

// Each case must be refused with exactly its text. The first case pairs an unknown program with an
// address the pattern would refuse, and the name's refusal is the one that comes back, which shows
// the order of the checks.
TEST_F(ShellOpen, ProgramNameIsCheckedBeforeThePattern) {
    struct Case {
        char const* name;
        json message;
        std::string refusal;
    };
    // The text of every refusal by the address pattern is taken from the module itself, so the
    // cases do not depend on its wording.
    std::string const validation = openValidationRefusal();
    Case const cases[] = {
        {"unknown program and a bad address",
         {{"cmd", "open"}, {"path", "file:///etc/passwd"}, {"with", "sh"}},
         "unknown program name: sh"},
        {"names are matched exactly",
         {{"cmd", "open"}, {"path", kAddress}, {"with", "Firefox"}},
         "unknown program name: Firefox"},
        {"a path is no program name",
         {{"cmd", "open"}, {"path", kAddress}, {"with", "/usr/bin/firefox"}},
         "unknown program name: /usr/bin/firefox"},
        {"known program and a bad address",
         {{"cmd", "open"}, {"path", "javascript:alert(1)"}, {"with", "gio"}},
         validation},
        {"an option as the address", {{"cmd", "open"}, {"path", "--help"}, {"with", "firefox"}}, validation},
        {"NUL in the address", {{"cmd", "open"}, {"path", std::string("https://ab\0c", 12)}}, validation},
        {"missing address", {{"cmd", "open"}}, "missing field `path`"},
        {"program of the wrong type",
         {{"cmd", "open"}, {"path", kAddress}, {"with", 1}},
         "invalid type for field `with`: expected a string, found a number"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call("Shell", c.message);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.refusal);
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opener->opened.empty());
}

// The real starter: a stand-in "firefox" on PATH writes the arguments it got, one per line.
TEST(ProgramStarter, StartsTheProgramWithTheAddressAsItsOneArgument) {
    host::testing::ScratchFolder tree;
    std::filesystem::path const output = tree / "arguments.txt";
    std::filesystem::path const program =
        tree.file("bin/firefox", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + output.string() +
                                     ".part\n"
                                     "mv " +
                                     output.string() + ".part " + output.string() + "\n");
    // The script needs execute permission for the owner, and owner_all replaces all other
    // permission bits.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    char const* const oldPath = std::getenv("PATH");
    std::string const savedPath = oldPath ? oldPath : "";
    // The script's folder comes first on PATH, so the lookup of "firefox" finds it.
    setenv("PATH", ((tree / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    // The address holds command substitution, backquotes and shell separators; if it passed
    // through a shell, the output would change or a file `x` would appear in the tree.
    std::string const address = "https://example.com/$(touch x)`id`;|&";
    auto const started = startProgram("firefox", {address});
    auto const missing = startProgram("kelsor-no-such-program", {address});
    // PATH is restored before any fatal assertion, so a failing test does not leave it changed for
    // later tests.
    setenv("PATH", savedPath.c_str(), 1);

    ASSERT_TRUE(started);
    // The program runs on its own, so the test polls for the output file for up to 500 × 10 ms,
    // that is 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(host::testing::readWholeFile(output), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(tree / "x"));
    ASSERT_FALSE(missing);
    // A program that cannot be found on PATH fails synchronously with the os error 2 text.
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

} // namespace
} // namespace host::modules
