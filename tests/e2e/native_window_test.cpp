// The Window module driven from the page and checked from outside: queries against what the X server
// reports, changes seen with xprop and xwininfo, and windows made with createWebview.
#include "tests/e2e/support/client_windows.h"
#include "tests/e2e/support/driven_desktop_test.h"
#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/tool_output.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace host::testing {
namespace {

using nlohmann::json;

class NativeWindowTest : public DrivenDesktopTest {
  protected:
    void SetUp() override {
        // Openbox runs, so the frame extents and the maximize, fullscreen and above states are set
        // by a window manager.
        if (!startDesktop(WindowManager::Openbox))
            return;
        m_main = windowWithRole("main");
        ASSERT_NE(m_main, 0u);
    }

    // Waits for a viewable window with the role, owned by the host's process. If the wait times
    // out, the last id found is returned, which may be 0 or a window not yet viewable.
    XWindowId windowWithRole(std::string const& role) {
        XWindowId found = 0;
        HostProcess::waitUntil([&] {
            found = clientWindowWithRole(*m_display, m_page->host().pid(), role);
            return found != 0 && mapState(found) == "IsViewable";
        });
        return found;
    }

    // Runs `script` in the page and returns its resolved value; a rejection fails the test.
    json value(std::string const& script, std::string const& label = "main") {
        // label selects the window whose page runs the script.
        auto const answer = m_page->run(script, label);
        EXPECT_TRUE(answer) << "no answer to " << script;
        if (!answer)
            return nullptr;
        EXPECT_TRUE(answer->ok) << script << " rejected with " << answer->value;
        return answer->value;
    }

    // The rejection text of `script`.
    json refusal(std::string const& script) {
        auto const answer = m_page->run(script);
        // A script that resolves fails the test; its resolved value is still returned.
        EXPECT_TRUE(answer && !answer->ok) << script << " did not reject";
        return answer ? answer->value : json();
    }

    std::string xprop(XWindowId window, std::string const& property) {
        // When xprop fails the result is an empty string, which contains() never matches and
        // lacks() always does.
        return toolOutput({"xprop", "-id", std::to_string(window), property}).value_or("");
    }

    // Waits until `condition` holds of the window's property `property`.
    bool propertyBecomes(XWindowId window, std::string const& property,
                         std::function<bool(std::string const&)> const& condition) {
        // The condition is tested against fresh xprop output on each poll.
        return HostProcess::waitUntil([&] { return condition(xprop(window, property)); });
    }

    static std::function<bool(std::string const&)> contains(std::string const& text) {
        return [text](std::string const& value) { return value.find(text) != std::string::npos; };
    }
    static std::function<bool(std::string const&)> lacks(std::string const& text) {
        return [text](std::string const& value) { return value.find(text) == std::string::npos; };
    }

    std::string mapState(XWindowId window) {
        std::string const info = toolOutput({"xwininfo", "-id", std::to_string(window)}).value_or("");
        auto const start = info.find("Map State: ");
        // Takes the text after "Map State: " (11 characters) up to the end of that line, e.g.
        // "IsViewable". Returns an empty string when xwininfo printed no such line.
        return start == std::string::npos ? "" : info.substr(start + 11, info.find('\n', start) - start - 11);
    }

    XWindowId m_main = 0;
};

TEST_F(NativeWindowTest, QueriesAnswerWhatTheXServerReports) {
    XGeometry const client = m_display->geometry(m_main);
    // The client area's geometry, without the window manager's frame.
    EXPECT_EQ(value("return __HOST__.window.innerSize()"), (json{{"width", client.width}, {"height", client.height}}));
    EXPECT_EQ(value("return __HOST__.window.innerPosition()"), (json{{"x", client.x}, {"y", client.y}}));

    // The frame the window manager put around the client area.
    std::string const extents = xprop(m_main, "_NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    // _NET_FRAME_EXTENTS lists left, right, top and bottom in that order, and all four must parse.
    ASSERT_EQ(
        std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top, &bottom), 4)
        << extents;
    // Outer size adds the frame. For example, a 1280 x 800 client with extents 1, 1, 22, 4 gives
    // 1282 x 826.
    EXPECT_EQ(value("return __HOST__.window.outerSize()"),
              (json{{"width", client.width + left + right}, {"height", client.height + top + bottom}}));
    // Outer position is the client's position minus the left and top frame widths.
    EXPECT_EQ(value("return __HOST__.window.outerPosition()"), (json{{"x", client.x - left}, {"y", client.y - top}}));

    EXPECT_EQ(value("return __HOST__.window.title()"), "Varnokel Kelsor");
    EXPECT_EQ(value("return __HOST__.window.scaleFactor()"), 1);
    json const monitor = value("return __HOST__.window.currentMonitor()");
    EXPECT_EQ(monitor["position"], (json{{"x", 0}, {"y", 0}}));
    // The test's X screen is 1600 x 1200 and has one monitor, so the current, primary and
    // available monitors all agree.
    EXPECT_EQ(monitor["size"], (json{{"width", 1600}, {"height", 1200}}));
    EXPECT_EQ(monitor["scaleFactor"], 1);
    EXPECT_TRUE(monitor.contains("name"));
    EXPECT_EQ(value("return __HOST__.window.primaryMonitor()"), monitor);
    EXPECT_EQ(value("return __HOST__.window.availableMonitors()"), json::array({monitor}));

    json const flags = value(R"(
        const w = __HOST__.window;
        return [await w.isFullscreen(), await w.isMinimized(), await w.isMaximized(), await w.isDecorated(),
                await w.isResizable(), await w.isMaximizable(), await w.isMinimizable(), await w.isClosable(),
                await w.isVisible()];)");
    // Order: fullscreen, minimized, maximized, decorated, resizable, maximizable, minimizable,
    // closable, visible.
    EXPECT_EQ(flags, (json{false, false, false, true, true, true, true, true, true}));
    json const theme = value("return __HOST__.window.theme()");
    EXPECT_TRUE(theme == "light" || theme == "dark") << theme;
    // Polled, since focus arrives only after the window manager has given it.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return value("return __HOST__.window.isFocused()") == true; }));
}

TEST_F(NativeWindowTest, ChangesAreSeenFromOutside) {
    // Read through Xlib: the UTF-8 bytes as the window manager gets them, whatever the locale.
    value("return __HOST__.window.setTitle('Renamed \u00e9')");
    EXPECT_TRUE(HostProcess::waitUntil(
        [&] { return m_display->textProperty(m_main, "_NET_WM_NAME") == "Renamed \u00e9"; }));

    // Checked on the client area, which setSize sets without the frame.
    value("return __HOST__.window.setSize({width: 900, height: 700})");
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        XGeometry const client = m_display->geometry(m_main);
        return client.width == 900 && client.height == 700;
    }));

    value("return __HOST__.window.setMinSize({width: 500, height: 400})");
    value("return __HOST__.window.setMaxSize({width: 1000, height: 900})");
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        XSizeHints const hints = m_display->sizeHints(m_main);
        return hints.minimum == std::pair{500, 400} && hints.maximum == std::pair{1000, 900};
    }));
    value("return __HOST__.window.setMaxSize(null)");
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        XSizeHints const hints = m_display->sizeHints(m_main);
        return hints.minimum == std::pair{500, 400} && !hints.maximum;
    })) << "removing one limit keeps the other";

    // The position is the outer frame's, so the client lies at or beyond it by the frame widths,
    // as the two checks below allow.
    value("return __HOST__.window.setPosition({x: 120, y: 90})");
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        return value("return __HOST__.window.outerPosition()") == json{{"x", 120}, {"y", 90}};
    }));
    XGeometry const moved = m_display->geometry(m_main);
    EXPECT_GE(moved.x, 120);
    EXPECT_GE(moved.y, 90);

    // Only the horizontal maximized state is checked. Maximizing is undone once by toggleMaximize
    // and once by unmaximize.
    value("return __HOST__.window.maximize()");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", contains("_NET_WM_STATE_MAXIMIZED_HORZ")));
    EXPECT_TRUE(HostProcess::waitUntil([&] { return value("return __HOST__.window.isMaximized()") == true; }));
    value("return __HOST__.window.toggleMaximize()");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", lacks("_NET_WM_STATE_MAXIMIZED_HORZ")));
    value("return __HOST__.window.maximize()");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", contains("_NET_WM_STATE_MAXIMIZED_HORZ")));
    value("return __HOST__.window.unmaximize()");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", lacks("_NET_WM_STATE_MAXIMIZED_HORZ")));

    value("return __HOST__.window.setFullscreen(true)");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", contains("_NET_WM_STATE_FULLSCREEN")));
    // In fullscreen the client area fills the whole 1600 x 1200 screen.
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        XGeometry const client = m_display->geometry(m_main);
        return client.width == 1600 && client.height == 1200;
    }));
    value("return __HOST__.window.setFullscreen(false)");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", lacks("_NET_WM_STATE_FULLSCREEN")));

    value("return __HOST__.window.setAlwaysOnTop(true)");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", contains("_NET_WM_STATE_ABOVE")));
    value("return __HOST__.window.setAlwaysOnTop(false)");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", lacks("_NET_WM_STATE_ABOVE")));

    value("return __HOST__.window.setDecorations(false)");
    // Without decorations the window manager reports all four extents as zero.
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_FRAME_EXTENTS", contains("= 0, 0, 0, 0")));
    EXPECT_EQ(value("return __HOST__.window.isDecorated()"), false);
    value("return __HOST__.window.setDecorations(true)");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_FRAME_EXTENTS", lacks("= 0, 0, 0, 0")));

    value("return __HOST__.window.minimize()");
    // WM_STATE reads Iconic while minimized and Normal again once restored.
    EXPECT_TRUE(propertyBecomes(m_main, "WM_STATE", contains("Iconic")));
    EXPECT_TRUE(HostProcess::waitUntil([&] { return value("return __HOST__.window.isMinimized()") == true; }));
    value("return __HOST__.window.unminimize()");
    EXPECT_TRUE(propertyBecomes(m_main, "WM_STATE", contains("Normal")));

    value("return __HOST__.window.hide()");
    // Hiding unmaps the window rather than minimizing it.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return mapState(m_main) == "IsUnMapped"; }));
    EXPECT_EQ(value("return __HOST__.window.isVisible()"), false);
    value("return __HOST__.window.show()");
    EXPECT_TRUE(HostProcess::waitUntil([&] { return mapState(m_main) == "IsViewable"; }));

    // Closing window "main" ends the host. (The page goes with it, so its answer may never be written.)
    m_page->send("return __HOST__.window.close()");
    // Closing main ends the host with exit code 0.
    EXPECT_EQ(m_page->host().waitForExit(), 0);
}

TEST_F(NativeWindowTest, PayloadsAndLabelsAreChecked) {
    EXPECT_EQ(refusal("return __HOST__.window.setTitle(5)"),
              "invalid type for field `payload`: expected a string, found a number");
    // Sizes must be positive, so a negative width is refused.
    EXPECT_EQ(refusal("return __HOST__.window.setSize({width: -3, height: 10})"),
              "invalid value for field `payload`: expected a size {width, height} of positive numbers");
    EXPECT_EQ(refusal("return __HOST__.window.title('nope')"), "no window labelled `nope`");
    // An unlisted command is refused by the allowlist before any window handling.
    EXPECT_EQ(refusal("return __HOST__.window.manage('setVibrancy', true)"),
              "'window' not in the allowlist (docs/page-api.md#allow-list)");
    // With no button held, startDragging is refused.
    EXPECT_EQ(refusal("return __HOST__.window.startDragging()"), "startDragging needs a pressed mouse button");
}

TEST_F(NativeWindowTest, DragRegionsMoveAndMaximizeTheWindow) {
    auto const tool = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return HostProcess::runTool(arguments);
    };
    // The driver page's drag region is its top 120 pixels.
    XGeometry const before = m_display->geometry(m_main);
    // The press is 200 pixels right of and 60 below the client's corner, inside the drag region.
    int const pressX = before.x + 200;
    int const pressY = before.y + 60;
    ASSERT_EQ(tool({"mousemove", "--sync", std::to_string(pressX), std::to_string(pressY)}), 0);
    ASSERT_EQ(tool({"mousedown", "1"}), 0);
    // The press reaches the page, whose drag request reaches the host while the button is held; the
    // pointer keeps moving until the window follows it.
    int offset = 0;
    bool const followed = HostProcess::waitUntil([&] {
        // Each poll moves the pointer 10 pixels further along the diagonal, up to 150 (10, 20, ...
        // 150), then keeps it there while waiting.
        offset = std::min(offset + 10, 150);
        tool({"mousemove", "--sync", std::to_string(pressX + offset), std::to_string(pressY + offset)});
        XGeometry const now = m_display->geometry(m_main);
        // More than 20 pixels in both directions counts as following.
        return now.x > before.x + 20 && now.y > before.y + 20;
    });
    // The button is released whether or not the window followed, so later steps start with no
    // button held.
    ASSERT_EQ(tool({"mouseup", "1"}), 0);
    EXPECT_TRUE(followed) << "the window did not follow the pointer";

    // A double press on the region maximizes the window; the same request from the page restores it.
    XGeometry const moved = m_display->geometry(m_main);
    ASSERT_EQ(tool({"mousemove", "--sync", std::to_string(moved.x + 300), std::to_string(moved.y + 60)}), 0);
    // Two clicks 80 ms apart, 60 pixels down from the moved window's top, inside the region, make
    // the double press.
    ASSERT_EQ(tool({"click", "--repeat", "2", "--delay", "80", "1"}), 0);
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", contains("_NET_WM_STATE_MAXIMIZED_HORZ")));
    value("return __HOST__.window.__toggleMaximize()");
    EXPECT_TRUE(propertyBecomes(m_main, "_NET_WM_STATE", lacks("_NET_WM_STATE_MAXIMIZED_HORZ")));
}

TEST_F(NativeWindowTest, CreatedWindowsCarryTheirOwnLabel) {
    // createWebview resolves to null once the window is made.
    EXPECT_EQ(value("return __HOST__.window.createWebview({label: 'second', url: 'native_driver.html', "
                    "title: 'Second', width: 420, height: 320})"),
              nullptr);
    XWindowId const second = windowWithRole("second");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(m_display->textProperty(second, "_NET_WM_NAME"), "Second");
    EXPECT_TRUE(HostProcess::waitUntil([&] {
        XGeometry const client = m_display->geometry(second);
        return client.width == 420 && client.height == 320;
    }));

    ASSERT_TRUE(
        m_page->waitForEvent("ready", [](json const& url) { return url == "kelsor://localhost/native_driver.html"; }));
    // Two ready events, main's and the second window's, before its page is used.
    ASSERT_TRUE(HostProcess::waitUntil([&] { return m_page->events("ready").size() == 2; }));
    // Its page runs the same start-up scripts, names itself, and its calls act on itself.
    EXPECT_EQ(value("return [window.__HOST_METADATA__.__currentWindow.label, await __HOST__.window.title(), "
                    "window.__HOST_METADATA__.__windows.map(w => w.label)]",
                    "second"),
              (json{"second", "Second", {"main", "second"}}));
    // From main, a label names the other window.
    value("return __HOST__.window.setTitle('Renamed second', 'second')");
    // xprop prints the title in quotes, so the quotes anchor the match to the whole title.
    EXPECT_TRUE(propertyBecomes(second, "_NET_WM_NAME", contains("\"Renamed second\"")));
    // Main keeps its own title: the label sent the change to the second window only.
    EXPECT_EQ(value("return __HOST__.window.title()"), "Varnokel Kelsor");

    EXPECT_EQ(refusal("return __HOST__.window.createWebview({label: 'second'})"),
              "a window labelled `second` already exists");
    // Labels may only contain the characters listed in the message, so a space and "!" are
    // refused.
    EXPECT_EQ(refusal("return __HOST__.window.createWebview({label: 'bad label!'})"),
              "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
    EXPECT_EQ(refusal("return __HOST__.window.createWebview({label: 'third', width: 'wide'})"),
              "invalid type for field `width`: expected a number, found a string");

    // Closing the second window leaves main running.
    value("return __HOST__.window.close('second')");
    // Anything but IsViewable counts, including an empty state once xwininfo no longer finds the
    // window.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return mapState(second) != "IsViewable"; }));
    // The closed window's label is gone from the host.
    EXPECT_EQ(refusal("return __HOST__.window.title('second')"), "no window labelled `second`");
    EXPECT_EQ(value("return __HOST__.window.title()"), "Varnokel Kelsor");
}

} // namespace
} // namespace host::testing
