// The Dialog module driven from the page and answered from outside with xdotool: the page's alert and
// confirm, ask, and the open and save file choosers.
#include "tests/e2e/support/client_windows.h"
#include "tests/e2e/support/driven_desktop_test.h"
#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/tool_output.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace host::testing {
namespace {

using nlohmann::json;

class NativeDialogTest : public DrivenDesktopTest {
  protected:
    void SetUp() override {
        if (!startDesktop(WindowManager::Openbox))
            return;
    }

    // A failed xwininfo run counts as not viewable, so a window that no longer exists also counts
    // as gone.
    bool isViewable(XWindowId window) {
        auto const info = toolOutput({"xwininfo", "-id", std::to_string(window)});
        return info && info->find("Map State: IsViewable") != std::string::npos;
    }

    // The shown dialog window titled `title`: not window "main" (whose title it may share), and transient
    // for the window that asked.
    XWindowId dialogTitled(std::string const& title) {
        XWindowId found = 0;
        // Each poll scans every client window and the last match wins. The role test is needed
        // because the page's alert and confirm boxes take main's title; xprop prints "window id"
        // only when WM_TRANSIENT_FOR is set, and a failed xprop counts as empty text.
        HostProcess::waitUntil([&] {
            for (XWindowId window : clientWindowsOf(m_page->host().pid())) {
                if (m_display->textProperty(window, "_NET_WM_NAME") == title &&
                    m_display->textProperty(window, "WM_WINDOW_ROLE") != "main" && isViewable(window) &&
                    toolOutput({"xprop", "-id", std::to_string(window), "WM_TRANSIENT_FOR"})
                            .value_or("")
                            .find("window id") != std::string::npos)
                    found = window;
            }
            return found != 0;
        });
        return found;
    }

    // Gives the dialog the keyboard and presses `keys` (xdotool key names) in it.
    void press(XWindowId dialog, std::vector<std::string> const& keys) {
        // The --sync activation waits until the dialog has the focus, so the keys cannot land in
        // window "main". An ASSERT here ends only this helper, not the test, so the caller's next
        // step still runs.
        ASSERT_EQ(HostProcess::runTool({"xdotool", "windowactivate", "--sync", std::to_string(dialog)}), 0);
        std::vector<std::string> command = {"xdotool", "key", "--clearmodifiers", "--delay", "60"};
        command.insert(command.end(), keys.begin(), keys.end());
        ASSERT_EQ(HostProcess::runTool(command), 0);
    }

    void type(XWindowId dialog, std::string const& text) {
        // The same activation as press, then the text typed 40 ms per character.
        ASSERT_EQ(HostProcess::runTool({"xdotool", "windowactivate", "--sync", std::to_string(dialog)}), 0);
        ASSERT_EQ(HostProcess::runTool({"xdotool", "type", "--delay", "40", text}), 0);
    }

    bool gone(XWindowId window) {
        // True once the window stops being viewable within waitUntil's polling.
        return HostProcess::waitUntil([&] { return !isViewable(window); });
    }

};

TEST_F(NativeDialogTest, AlertReturnsAtOnceAndItsBoxStaysUntilDismissed) {
    // The script's answer arrives while the box still shows, which proves alert does not wait for
    // it.
    auto const answer = m_page->run("alert('The address is not safe.'); return 'alert returned';");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, "alert returned");
    // The box takes the window's title and is there after the page went on.
    XWindowId const box = dialogTitled("Varnokel Kelsor");
    ASSERT_NE(box, 0u) << "no message box appeared";
    press(box, {"Return"});
    EXPECT_TRUE(gone(box));

    // A titled message box, and the page is not held up while it shows.
    ASSERT_TRUE(m_page->run("return __HOST__.dialog.message('Saved', {title: 'Notice', type: 'warning'})"));
    XWindowId const notice = dialogTitled("Notice");
    ASSERT_NE(notice, 0u);
    // Answered while the notice still shows, so the page is not held up by message().
    auto const meanwhile = m_page->run("return __HOST__.window.title()");
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->value, "Varnokel Kelsor");
    press(notice, {"Escape"});
    EXPECT_TRUE(gone(notice));
}

TEST_F(NativeDialogTest, ConfirmAndAskAnswerTheUsersChoice) {
    struct Case {
        char const* name;
        char const* script;
        char const* title;
        char const* key;
        bool answer;
    };
    Case const cases[] = {
        {"confirm accepted", "return await confirm('Report this address?')", "Varnokel Kelsor", "Return", true},
        {"confirm cancelled", "return await confirm('Report this address?')", "Varnokel Kelsor", "Escape", false},
        {"ask answered yes", "return await __HOST__.dialog.ask('Block it?', 'Question')", "Question", "Return", true},
        {"ask answered no", "return await __HOST__.dialog.ask('Block it?', 'Question')", "Question", "Escape", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent rather than run so the box can be found while the call is pending; the zero-wait
        // answer then proves nothing came back before a key was pressed. Return accepts and Escape
        // declines, as each case's answer says.
        int const id = m_page->send(c.script);
        XWindowId const box = dialogTitled(c.title);
        ASSERT_NE(box, 0u) << "no box appeared";
        EXPECT_FALSE(m_page->answer(id, std::chrono::milliseconds(0))) << "answered before the user chose";
        press(box, {c.key});
        auto const answer = m_page->answer(id);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->ok);
        EXPECT_EQ(answer->value, c.answer);
        EXPECT_TRUE(gone(box));
    }
}

TEST_F(NativeDialogTest, FileChoosersAnswerAbsolutePaths) {
    std::filesystem::path const folder = m_page->home() / "reports";
    std::filesystem::create_directories(folder);
    std::filesystem::path const chosen = folder / "chosen.txt";
    std::ofstream(chosen) << "evidence";

    // Open: the path typed into the chooser's location, then Return.
    int const opened = m_page->send("return await __HOST__.dialog.open({title: 'Pick evidence', defaultPath: '" +
                                    folder.string() + "', filters: [{name: 'Text', extensions: ['txt']}]})");
    XWindowId const chooser = dialogTitled("Pick evidence");
    ASSERT_NE(chooser, 0u) << "no file chooser appeared";
    // The full path typed into the chooser replaces its location, so the answer is exactly that
    // absolute path.
    type(chooser, chosen.string());
    press(chooser, {"Return"});
    auto const openAnswer = m_page->answer(opened);
    ASSERT_TRUE(openAnswer);
    EXPECT_EQ(openAnswer->value, chosen.string());

    // Save: the name typed over the default one.
    int const saved = m_page->send("return await __HOST__.dialog.save({title: 'Save report', defaultPath: '" +
                                   (folder / "draft.txt").string() + "'})");
    XWindowId const saver = dialogTitled("Save report");
    ASSERT_NE(saver, 0u);
    // Selecting the default name "draft.txt" first lets the typed name replace it; the answer
    // keeps the default's folder.
    press(saver, {"ctrl+a"});
    type(saver, "final.txt");
    press(saver, {"Return"});
    auto const saveAnswer = m_page->answer(saved);
    ASSERT_TRUE(saveAnswer);
    EXPECT_EQ(saveAnswer->value, (folder / "final.txt").string());

    // Cancelled: null.
    int const cancelled = m_page->send("return await __HOST__.dialog.open({title: 'Pick nothing', multiple: true})");
    XWindowId const abandoned = dialogTitled("Pick nothing");
    ASSERT_NE(abandoned, 0u);
    // A cancelled chooser answers null even with multiple set.
    press(abandoned, {"Escape"});
    auto const cancelAnswer = m_page->answer(cancelled);
    ASSERT_TRUE(cancelAnswer);
    EXPECT_EQ(cancelAnswer->value, nullptr);
}

TEST_F(NativeDialogTest, IllFormedOptionsAreRefusedBeforeAnythingShows) {
    // A wrong option type fails the call with the field's type error, without waiting for any key.
    auto const answer = m_page->run("return __HOST__.dialog.open({multiple: 'yes'})");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "invalid type for field `multiple`: expected a boolean, found a string");
}

} // namespace
} // namespace host::testing
