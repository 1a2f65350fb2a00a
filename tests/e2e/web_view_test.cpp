// The web view of window "main" driven by test pages: start-up scripts, what reaches the message sink,
// storage across runs, window.close(), popups, navigation and the window title.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace host::testing {
namespace {

// One text that reached the message sink, with the window that posted it.
struct PostedText {
    // Fields of a line "message\t<label>\t<url>\t<text>", in that order; the text comes last so
    // that it may itself hold tabs.
    std::string label;
    std::string url;
    std::string text;
};

std::optional<PostedText> postedTextOf(std::string const& line) {
    if (line.rfind("message\t", 0) != 0)
        return std::nullopt;
    // 8 is the length of "message\t"; the label starts right after it.
    auto const labelEnd = line.find('\t', 8);
    // When labelEnd is npos, labelEnd + 1 wraps to 0; the search is then meaningless but the check
    // below rejects the line anyway.
    auto const urlEnd = line.find('\t', labelEnd + 1);
    if (labelEnd == std::string::npos || urlEnd == std::string::npos)
        return std::nullopt;
    // Everything after the third tab is the text, tabs included, which the "text with\ta tab"
    // expectation depends on.
    return PostedText{line.substr(8, labelEnd - 8), line.substr(labelEnd + 1, urlEnd - labelEnd - 1),
                      line.substr(urlEnd + 1)};
}

class WebViewTest : public ::testing::Test {
  protected:
    // Every test needs the display to find its windows; without an X server it goes to
    // HOST_NEEDED_BUT_MISSING instead of running.
    void SetUp() override {
        m_display = XDisplay::open();
        if (!m_display)
            HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    }

    // Starts the test host with the scenario and page as its two arguments, for example
    // "page-bad-icon" and "title.html". XDG_DATA_HOME and XDG_CACHE_HOME point into m_folder, so
    // every process one test starts shares the same storage.
    std::unique_ptr<HostProcess> openPage(std::string const& page, std::string const& scenario = "page") {
        auto process = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {scenario, page},
                                          {{"XDG_DATA_HOME", (m_folder.path() / "data").string()},
                                           {"XDG_CACHE_HOME", (m_folder.path() / "cache").string()}});
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // callers ASSERT on the result themselves.
        EXPECT_TRUE(process);
        return process;
    }

    // Waits for the text `text` from window "main" and returns every text posted up to it.
    static std::vector<PostedText> textsUntil(HostProcess& host, std::string const& text) {
        auto const found = host.waitForLine([&text](std::string const& line) {
            auto const posted = postedTextOf(line);
            return posted && posted->text == text;
        });
        EXPECT_TRUE(found) << "the page never posted \"" << text << "\"";
        std::vector<PostedText> texts;
        // Collects from the output after the wait; if `text` never came, every posted text is
        // returned and the EXPECT above has already failed.
        for (auto const& line : host.outputLines()) {
            if (auto posted = postedTextOf(line))
                texts.push_back(*posted);
            // Checked after the push so that `text` itself is the last element and anything posted
            // after it is left out.
            if (!texts.empty() && texts.back().text == text)
                break;
        }
        return texts;
    }

    // Waits for a text from window "main" that begins with `prefix`; returns it whole.
    static std::string textStartingWith(HostProcess& host, std::string const& prefix) {
        auto const found = host.waitForLine([&prefix](std::string const& line) {
            auto const posted = postedTextOf(line);
            // A prefix match, for texts whose tail varies, such as "stored-before " followed by
            // the stored value.
            return posted && posted->text.rfind(prefix, 0) == 0;
        });
        EXPECT_TRUE(found) << "the page never posted \"" << prefix << "...\"";
        // An empty string when nothing came, so callers' EXPECT_EQ fail with a readable value
        // rather than dereferencing an empty optional.
        return found ? postedTextOf(*found)->text : std::string();
    }

    // Polls until a window of the process has role "main"; returns 0 when the wait ends without
    // one, which callers check with ASSERT_NE.
    XWindowId mainWindowOf(HostProcess& host) {
        XWindowId found = 0;
        HostProcess::waitUntil([&] {
            for (auto window : m_display->mappedWindowsOf(host.pid())) {
                // Comparing the optional with "main" is false for windows that have no role; if
                // several match, the last in stacking order wins.
                if (m_display->textProperty(window, "WM_WINDOW_ROLE") == "main")
                    found = window;
            }
            return found != 0;
        });
        return found;
    }

    // Closes window "main" as its close button would, and expects the process to end with 0.
    void closeMainWindow(HostProcess& host) {
        XWindowId const window = mainWindowOf(host);
        // ASSERT in a void helper returns only from the helper; the calling test carries on with
        // the failure recorded.
        ASSERT_NE(window, 0u) << "window \"main\" is not shown";
        m_display->requestClose(window);
        EXPECT_EQ(host.waitForExit(), 0);
    }

    std::unique_ptr<XDisplay> m_display;
    // Holds the data and cache folders of every host one test starts, which is where local storage
    // lasts between runs.
    TemporaryFolder m_folder;
};

TEST_F(WebViewTest, StartupScriptsRunInEveryFrameBeforeThePagesOwn) {
    auto host = openPage("frames.html");
    ASSERT_TRUE(host);
    // The wait ends at the frame's own script text, the last one expected.
    auto const texts = textsUntil(*host, "frame-script probe=ran");
    std::vector<std::string> seen;
    for (auto const& posted : texts) {
        seen.push_back(posted.text);
        EXPECT_EQ(posted.label, "main") << "texts of frames belong to their window";
    }
    std::vector<std::string> const expected = {
        "start-up-script top kelsor://localhost/frames.html",
        "page-script probe=ran",
        "start-up-script frame kelsor://localhost/frame.html",
        "frame-script probe=ran",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(WebViewTest, OnlyTextsOtherThanTheLayersOwnReachTheSink) {
    auto host = openPage("messages.html");
    ASSERT_TRUE(host);
    auto const texts = textsUntil(*host, "done");
    std::vector<std::string> seen;
    for (auto const& posted : texts) {
        // Texts beginning "start-up-script" come from the test host's start-up probe and are
        // dropped, leaving the page's own posts.
        if (posted.text.rfind("start-up-script", 0) != 0)
            seen.push_back(posted.text);
    }
    // Texts that differ from the reserved-looking names by a trailing space or by case still
    // arrive, as do the empty text and one holding a tab.
    std::vector<std::string> const expected = {"__WEBVIEW_MOUSE_MOVE__ ", "__webview_left_mouse_down__", "",
                                               "text with\ta tab", "done"};
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(texts.empty());
    // The last text is "done"; its address is the page's.
    EXPECT_EQ(texts.back().url, "kelsor://localhost/messages.html") << "the window's address is its page's";
}

TEST_F(WebViewTest, LocalStorageSurvivesARestart) {
    struct Run {
        char const* name;
        char const* page;
        char const* before;
    };
    // Each run stores its query value after reporting what was stored before, so each run expects
    // the previous run's value and the first expects null.
    Run const runs[] = {
        {"first start: nothing stored yet", "storage.html?value=first-run", "stored-before null"},
        {"second start: the first run's value", "storage.html?value=second-run", "stored-before first-run"},
        {"third start: the second run's value", "storage.html?value=third-run", "stored-before second-run"},
    };
    for (auto const& run : runs) {
        SCOPED_TRACE(run.name);
        auto host = openPage(run.page);
        ASSERT_TRUE(host);
        EXPECT_EQ(textStartingWith(*host, "stored-before "), run.before);
        // Waits for the "stored " report so the value is written before the window closes.
        textStartingWith(*host, "stored ");
        // A clean close with exit 0, so the next run starts after this process has ended.
        closeMainWindow(*host);
    }
}

TEST_F(WebViewTest, PagesSeeTheAppSchemesAnswers) {
    auto host = openPage("fetch.html");
    ASSERT_TRUE(host);
    std::vector<std::string> seen;
    for (auto const& posted : textsUntil(*host, "done")) {
        if (posted.text.rfind("start-up-script", 0) != 0)
            seen.push_back(posted.text);
    }
    // A missing file is answered 404 with no content type and an empty body; a request the scheme
    // fails to answer rejects with a TypeError.
    std::vector<std::string> const expected = {
        // The content type reaches fetch() even when the server sets it only as the response's type.
        R"(file 200 text/plain "plain text served from the fixtures\n")",
        R"(missing 404 null "")",
        "failed-request rejected TypeError",
        "done",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(WebViewTest, WindowCloseFromThePageEndsTheProcessWithZero) {
    auto host = openPage("close.html");
    ASSERT_TRUE(host);
    textStartingWith(*host, "closing");
    EXPECT_EQ(host->waitForExit(), 0);
    // The process must end without writing any error line of its own.
    EXPECT_EQ(host->ownErrorLines(), std::vector<std::string>{});
}

TEST_F(WebViewTest, WindowOpenGetsAPopupThatIsNotALabelledWindow) {
    auto host = openPage("popup.html");
    ASSERT_TRUE(host);
    // The opener gets no handle: a scriptable popup would share its message handler.
    EXPECT_EQ(textStartingWith(*host, "opened "), "opened nothing");
    // The popup's page has neither the start-up scripts nor a message handler.
    EXPECT_EQ(
        textStartingWith(*host, "popup-says ").rfind("popup-says handler=undefined probe=undefined opener=none ", 0),
        0u);

    XWindowId popup = 0;
    ASSERT_TRUE(HostProcess::waitUntil([&] {
        for (auto window : m_display->mappedWindowsOf(host->pid())) {
            // Any mapped window of the process whose role is not "main", or that has no role, is
            // taken as the popup.
            if (m_display->textProperty(window, "WM_WINDOW_ROLE") != "main")
                popup = window;
        }
        return popup != 0;
    })) << "no popup window appeared";
    // Closing the popup leaves the process and window "main" as they were.
    m_display->requestClose(popup);
    // Waits for the popup to go, leaving main alone.
    ASSERT_TRUE(HostProcess::waitUntil([&] { return m_display->mappedWindowsOf(host->pid()).size() == 1; }));
    // A short wait for an exit that must not come; its result has to be empty.
    EXPECT_FALSE(host->waitForExit(std::chrono::milliseconds(200)));
    // Nothing the popup posted may have reached the sink, since its page has no message handler.
    for (auto const& line : host->outputLines()) {
        auto const posted = postedTextOf(line);
        EXPECT_FALSE(posted && posted->text == "posted from the popup");
    }
    closeMainWindow(*host);
}

TEST_F(WebViewTest, ClosingMainEndsTheProcessWhilePopupsAreOpen) {
    auto host = openPage("popup.html");
    ASSERT_TRUE(host);
    textStartingWith(*host, "popup-says ");
    // Two mapped windows, main and the popup, before main is closed; the test then only expects
    // exit 0.
    ASSERT_TRUE(HostProcess::waitUntil([&] { return m_display->mappedWindowsOf(host->pid()).size() == 2; }));
    closeMainWindow(*host);
}

TEST_F(WebViewTest, TopLevelNavigationToAnotherOriginIsAllowed) {
    auto host = openPage("navigate.html");
    ASSERT_TRUE(host);
    auto const texts = textsUntil(*host, "landed probe=ran");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().label, "main");
    // Another host of the app scheme, still in window "main".
    EXPECT_EQ(texts.back().url, "kelsor://elsewhere/landing.html");
}

TEST_F(WebViewTest, TheDocumentTitleNeverReplacesTheWindowTitle) {
    auto host = openPage("title.html");
    ASSERT_TRUE(host);
    EXPECT_EQ(textStartingWith(*host, "titled "), "titled A title set by script");
    XWindowId const window = mainWindowOf(*host);
    ASSERT_NE(window, 0u);
    // Both the EWMH and the ICCCM title keep the configured name despite the page's script.
    EXPECT_EQ(m_display->textProperty(window, "_NET_WM_NAME"), "Varnokel Kelsor");
    EXPECT_EQ(m_display->textProperty(window, "WM_NAME"), "Varnokel Kelsor");
}

TEST_F(WebViewTest, TheWindowShowsItsIconAndTakesTheFocus) {
    auto host = openPage("title.html");
    ASSERT_TRUE(host);
    textStartingWith(*host, "titled ");
    XWindowId const window = mainWindowOf(*host);
    ASSERT_NE(window, 0u);
    // _NET_WM_ICON: width, height, then one ARGB value per pixel; the test host's icon has red x * 16,
    // green y * 16 and blue 0x80 at (x, y).
    auto const icon = m_display->cardinalsProperty(window, "_NET_WM_ICON");
    // Two size values plus 16 * 16 = 256 pixels.
    ASSERT_GE(icon.size(), 2u + 16 * 16);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 16u);
    // Pixel (0, 0): alpha 0xff, red 0, green 0, blue 0x80, giving 0xff000080.
    EXPECT_EQ(icon[2], 0xff000080u);
    // Index 2 + y * 16 + x; at x 3, y 1 red is 3 * 16 = 0x30 and green 1 * 16 = 0x10, giving
    // 0xff301080.
    EXPECT_EQ(icon[2 + 1 * 16 + 3], 0xff301080u) << "the pixel at x 3, y 1";
    // Focus can arrive after mapping, so it is polled.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return m_display->focusedWindow() == window; }))
        << "the window did not take the focus";
}

TEST_F(WebViewTest, AnIconOfTheWrongLengthEndsTheStart) {
    auto host = openPage("title.html", "page-bad-icon");
    ASSERT_TRUE(host);
    // The "page-bad-icon" scenario removes one byte from the 1024-byte icon, so the window is
    // never created and the start fails.
    EXPECT_EQ(host->waitForExit(), 101);
    auto const lines = host->ownErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    // Exactly one error line, naming the window and both numbers.
    EXPECT_EQ(lines.front(), "build error: window `main` could not be created: icon has a byte count that does not "
                             "match its size: 1023 bytes for 16 x 16 pixels");
}

// Pointer input as a user gives it, through the X server's test extension.
int xdotool(std::vector<std::string> arguments) {
    // "xdotool" becomes the program name; a result of 0 is taken as success by the callers.
    arguments.insert(arguments.begin(), "xdotool");
    return HostProcess::runTool(arguments);
}

TEST_F(WebViewTest, FillsTheClientAreaAndControlWheelDoesNotZoom) {
    auto host = openPage("zoom.html");
    ASSERT_TRUE(host);
    // The web view fills the client area, at the page's own scale.
    EXPECT_EQ(textStartingWith(*host, "ready "), "ready width=1280 height=800 ratio=1 viewport=1");
    XWindowId const window = mainWindowOf(*host);
    ASSERT_NE(window, 0u);
    // (640, 400) is the centre of the 1280 x 800 client area the page reported.
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), "640", "400"}), 0);
    // X buttons 4 are wheel steps; two of them with ctrl held. ctrl=true in the reply shows the
    // page saw the wheel with the modifier, and ratio 1 shows no zoom followed.
    ASSERT_EQ(xdotool({"keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"}), 0);
    EXPECT_EQ(textStartingWith(*host, "after-wheel "),
              "after-wheel ctrl=true width=1280 height=800 ratio=1 viewport=1");
}

TEST_F(WebViewTest, RightClickOpensTheEnginesContextMenu) {
    auto host = openPage("zoom.html");
    ASSERT_TRUE(host);
    textStartingWith(*host, "ready ");
    XWindowId const window = mainWindowOf(*host);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), "640", "400"}), 0);
    // X button 3 is the right button.
    ASSERT_EQ(xdotool({"click", "3"}), 0);
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        auto const windows = m_display->mappedWindowsOf(host->pid());
        // The engine's menu shows up as another override-redirect window of the same process.
        return std::any_of(windows.begin(), windows.end(),
                           [&](XWindowId shown) { return shown != window && m_display->isOverrideRedirect(shown); });
    })) << "no menu appeared";
}

} // namespace
} // namespace host::testing
