// Global shortcuts pressed with xdotool and the clipboard read and written with xclip, each on an X
// server of the test's own so that no other test's keys or clipboard get in the way.
#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/tool_output.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace host::testing {
namespace {

using nlohmann::json;

class NativeInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Filled by PrivateDesktop::start with a reason when the desktop cannot start, and passed
        // on to HOST_NEEDED_BUT_MISSING.
        std::string why;
        m_desktop = PrivateDesktop::start(WindowManager::NotRunning, why);
        if (!m_desktop)
            HOST_NEEDED_BUT_MISSING(why);
        m_page = PageDriver::start();
        ASSERT_TRUE(m_page) << "the driver page never became ready";
    }

    PageAnswer run(std::string const& script) {
        auto const answer = m_page->run(script);
        EXPECT_TRUE(answer) << "no answer to " << script;
        // A missing answer fails the test but still yields a rejected answer reading "no answer".
        // Callers can read .ok and .value without checking an optional.
        return answer.value_or(PageAnswer{false, "no answer"});
    }

    std::unique_ptr<PrivateDesktop> m_desktop;
    std::unique_ptr<PageDriver> m_page;
};

TEST_F(NativeInputTest, APressedShortcutReachesThePage) {
    // Registered under one spelling and queried under another, lower-case one. The check expects
    // both to name the same shortcut.
    PageAnswer const registered =
        run("return __HOST__.globalShortcut.register('CommandOrControl+Shift+K', e => report('shortcut', e))");
    ASSERT_TRUE(registered.ok) << registered.value;
    EXPECT_EQ(run("return __HOST__.globalShortcut.isRegistered('ctrl+shift+k')").value, true);

    // The keys go through the X server, not the page, so they reach the page only through the
    // host's global grab.
    ASSERT_EQ(HostProcess::runTool({"xdotool", "key", "ctrl+shift+k"}), 0);
    auto const delivered = m_page->waitForEvent("shortcut");
    ASSERT_TRUE(delivered);
    // The whole event the handler received. Its payload is the text as registered, not the keys
    // xdotool pressed.
    EXPECT_EQ(*delivered, (json{{"event", "host://global-shortcut"},
                                {"windowLabel", "main"},
                                {"payload", "CommandOrControl+Shift+K"},
                                {"id", 0}}));

    // Several at once, each reported with its own text.
    ASSERT_TRUE(
        run("return __HOST__.globalShortcut.registerAll(['Alt+F7', 'Super+1'], e => report('many', e.payload))").ok);
    ASSERT_EQ(HostProcess::runTool({"xdotool", "key", "alt+F7"}), 0);
    // Only Alt+F7 is pressed; the predicate waits for an event whose payload is exactly that text.
    EXPECT_TRUE(m_page->waitForEvent("many", [](json const& text) { return text == "Alt+F7"; }));

    // Once unregistered the keys are free for others again: another client can grab them.
    ASSERT_TRUE(run("return __HOST__.globalShortcut.unregister('CommandOrControl+Shift+K')").ok);
    EXPECT_EQ(run("return __HOST__.globalShortcut.isRegistered('CommandOrControl+Shift+K')").value, false);
    ASSERT_TRUE(run("return __HOST__.globalShortcut.unregisterAll()").ok);
    EXPECT_EQ(run("return __HOST__.globalShortcut.isRegistered('Alt+F7')").value, false);
    // Pressed again after unregistering. The marker below shows that no second shortcut event
    // arrived before it.
    ASSERT_EQ(HostProcess::runTool({"xdotool", "key", "ctrl+shift+k"}), 0);
    // The press above goes nowhere; a marker from the page after it shows that nothing came before it.
    ASSERT_TRUE(run("report('marker'); return null").ok);
    ASSERT_TRUE(m_page->waitForEvent("marker"));
    // Still one event, the one from the first press.
    EXPECT_EQ(m_page->events("shortcut").size(), 1u);
}

TEST_F(NativeInputTest, AShortcutAlreadyTakenIsRefused) {
    // Another program holds Ctrl+Alt+J: the test grabs it on its own connection to the server.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    // The test's own connection grabs j with ControlMask | Mod1Mask on the root window, so the
    // host's later grab of the same keys meets a grab already held.
    XGrabKey(display, XKeysymToKeycode(display, XK_j), ControlMask | Mod1Mask, DefaultRootWindow(display), True,
             GrabModeAsync, GrabModeAsync);
    // XSync makes sure the server holds the grab before the page asks for the same keys.
    XSync(display, False);

    PageAnswer const taken = run("return __HOST__.globalShortcut.register('Ctrl+Alt+J', () => {})");
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.value, "shortcut `Ctrl+Alt+J` is already taken");
    EXPECT_EQ(run("return __HOST__.globalShortcut.isRegistered('Ctrl+Alt+J')").value, false);

    // Held by the host itself, the same.
    ASSERT_TRUE(run("return __HOST__.globalShortcut.register('Ctrl+Alt+M', () => {})").ok);
    // A different spelling of a shortcut the host already holds is refused too, and the message
    // quotes the text as given.
    PageAnswer const again = run("return __HOST__.globalShortcut.register('control+alt+m', () => {})");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "shortcut `control+alt+m` is already taken");

    PageAnswer const unreadable = run("return __HOST__.globalShortcut.register('Ctrl+Banana', () => {})");
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(unreadable.value, "invalid shortcut `Ctrl+Banana`: unknown key `Banana`");
    // Closing the connection releases the grab it held.
    XCloseDisplay(display);
}

// Puts `text` on the clipboard with xclip, which serves it until it is ended.
pid_t offerWithXclip(std::string const& text) {
    // input[0] is the read end, which becomes xclip's stdin; input[1] is the write end the parent
    // fills.
    int input[2];
    if (pipe(input) != 0)
        return -1;
    pid_t const pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        // The child closes its copy of the write end, so xclip sees end of input once the parent
        // closes its own.
        close(input[1]);
        // xclip's output and errors go to /dev/null.
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // In the foreground, so that the test ends the process it started.
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", nullptr);
        // Exit code 127 means xclip could not be started.
        _exit(127);
    }
    close(input[0]);
    (void)!write(input[1], text.data(), text.size());
    close(input[1]);
    // Returns -1 when the pipe could not be made, which the caller's ASSERT_GT catches.
    return pid;
}

TEST_F(NativeInputTest, ClipboardTextTravelsBothWays) {
    // A clipboard with no owner reads as null, not as an empty string.
    EXPECT_EQ(run("return __HOST__.clipboard.readText()").value, nullptr) << "a fresh desktop's clipboard is empty";

    std::string const written = "0x52908400098527886E0F7030069857D2E4169EE7 \u2713";
    // The text is pasted into a single-quoted script literal, so it must contain no quote. Its
    // non-ASCII character checks that UTF-8 survives the trip both ways.
    ASSERT_TRUE(run("return __HOST__.clipboard.writeText('" + written + "')").ok);
    std::optional<std::string> read;
    // Polled until xclip reads back the same text. On failure the last read is printed.
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        read = toolOutput({"xclip", "-selection", "clipboard", "-o"});
        return read == written;
    })) << read.value_or("nothing");

    std::string const offered = "copied elsewhere\nsecond line";
    pid_t const xclip = offerWithXclip(offered);
    ASSERT_GT(xclip, 0);
    // The page reads text owned by another client, newline included.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return run("return __HOST__.clipboard.readText()").value == offered; }));
    // Ending xclip gives up the clipboard it held.
    kill(xclip, SIGTERM);
    int status = 0;
    waitpid(xclip, &status, 0);
}

TEST_F(NativeInputTest, AnUnknownNativeOperationIsRefusedAndDoesNothing) {
    struct Case {
        char const* module;
        char const* message;
        char const* refusal;
    };
    // Each operation name is close to a real one, differing in case or in the name itself. Each
    // refusal lists the names that module accepts.
    Case const cases[] = {
        {"Clipboard", "{cmd: 'writeImage', data: 'not written'}",
         "unknown operation `writeImage`, expected one of `writeText`, `readText`"},
        {"Dialog", "{cmd: 'OpenDialog', message: 'not shown'}",
         "unknown operation `OpenDialog`, expected one of `openDialog`, `saveDialog`, `messageDialog`, `askDialog`, "
         "`confirmDialog`"},
        {"Notification", "{cmd: 'notify', options: {title: 'not sent'}}",
         "unknown operation `notify`, expected one of `notification`, `requestNotificationPermission`, "
         "`isNotificationPermissionGranted`"},
        {"GlobalShortcut", "{cmd: 'Register', shortcut: 'CommandOrControl+Shift+U', handler: 1}",
         "unknown operation `Register`, expected one of `register`, `registerAll`, `unregister`, `unregisterAll`, "
         "`isRegistered`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.module);
        // Calls invoke directly with a hand-built module message, bypassing the typed wrappers.
        PageAnswer const answer = run(std::string("return __HOST__.invoke('host', {__hostModule: '") + c.module +
                                      "', message: " + c.message + "})");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.refusal);
    }
    // The shortcut registration and the clipboard write they resemble did not happen.
    EXPECT_EQ(run("return __HOST__.globalShortcut.isRegistered('CommandOrControl+Shift+U')").value, false);
    EXPECT_EQ(run("return __HOST__.clipboard.readText()").value, nullptr);
    // The X side is checked as well, since a null from readText alone would not show whether "not
    // written" reached the server.
    EXPECT_NE(toolOutput({"xclip", "-selection", "clipboard", "-o"}), std::optional<std::string>("not written"));
}

} // namespace
} // namespace host::testing
