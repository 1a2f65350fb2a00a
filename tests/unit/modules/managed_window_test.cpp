/*
 * Tests manageWindow and decodeWebviewOptions against RecordingWindow, a fake window whose queries
 * give fixed logical values at scale factor 2 and whose changes only append a text to its changes
 * list. Queries must come back as JSON in physical pixels. Changes must reach the window once,
 * with their payload decoded. Wrong payloads, unknown names and out-of-range indexes must be
 * refused with exact texts while changes stays empty. manageWindow is called both by operation
 * name and by index into kWindowManageOperations, whose first kWindowQueryCount entries are
 * queries.
 */
#include "host/modules/managed_window.h"

#include "host/modules/native_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::modules {
namespace {

using nlohmann::json;

// Answers fixed queries at scale factor 2 and writes down every change it is asked for.
class RecordingWindow final : public ManagedWindow {
  public:
    // A factor of 2 makes every physical answer in the query test twice the logical value returned
    // here.
    double scaleFactor() const override { return 2; }
    // The fractional x shows the rounding: 10.25 times 2 is 20.5, which the query test expects as
    // 21.
    Point innerPosition() const override { return {10.25, 20}; }
    Point outerPosition() const override { return {9, 0}; }
    Extent innerSize() const override { return {640, 400}; }
    // The height 421.5 becomes 843 in physical pixels, an exact product that needs no rounding.
    Extent outerSize() const override { return {642, 421.5}; }
    bool isFullscreen() const override { return false; }
    bool isMinimized() const override { return false; }
    // Backed by a field, so the toggle test can flip it between calls and see which of maximize or
    // unmaximize is chosen.
    bool isMaximized() const override { return maximized; }
    bool isFocused() const override { return true; }
    bool isDecorated() const override { return true; }
    bool isResizable() const override { return resizable; }
    bool isMaximizable() const override { return maximizable; }
    bool isMinimizable() const override { return true; }
    bool isClosable() const override { return true; }
    bool isVisible() const override { return true; }
    std::string title() const override { return "Varnokel Kelsor"; }
    // The monitor's 960 by 540 at its factor of 2 is expected back as 1920 by 1080.
    std::optional<MonitorInfo> currentMonitor() const override { return MonitorInfo{"DP-1", {0, 0}, {960, 540}, 2}; }
    std::optional<MonitorInfo> primaryMonitor() const override { return std::nullopt; }
    std::vector<MonitorInfo> availableMonitors() const override {
        // The second monitor has no name and factor 1, so it is expected with a null name and its
        // size unchanged at 800 by 600, which shows each monitor is scaled by its own factor.
        return {*currentMonitor(), MonitorInfo{std::nullopt, {960, 0}, {800, 600}, 1}};
    }
    std::optional<std::string> theme() const override { return std::nullopt; }

    // Every change override funnels here, so one call adds exactly one entry to changes and always
    // succeeds; the tests count these entries to prove a change ran once, or not at all.
    Result<void> note(std::string change) {
        changes.push_back(std::move(change));
        return {};
    }
    Result<void> center() override { return note("center"); }
    // An empty optional records that attention is stopped, so the null payload and both kinds can
    // be told apart in the payload test.
    Result<void> requestUserAttention(std::optional<AttentionKind> kind) override {
        return note(!kind                              ? "attention off"
                    : *kind == AttentionKind::Critical ? "attention critical"
                                                       : "attention informational");
    }
    // std::to_string of a bool gives "1" or "0", which is why the flag case expects "decorations
    // 0".
    Result<void> setResizable(bool on) override { return note("resizable " + std::to_string(on)); }
    Result<void> setMaximizable(bool on) override { return note("maximizable " + std::to_string(on)); }
    Result<void> setMinimizable(bool on) override { return note("minimizable " + std::to_string(on)); }
    Result<void> setClosable(bool on) override { return note("closable " + std::to_string(on)); }
    Result<void> setTitle(std::string const& title) override { return note("title " + title); }
    Result<void> maximize() override { return note("maximize"); }
    Result<void> unmaximize() override { return note("unmaximize"); }
    Result<void> minimize() override { return note("minimize"); }
    Result<void> unminimize() override { return note("unminimize"); }
    Result<void> show() override { return note("show"); }
    Result<void> hide() override { return note("hide"); }
    Result<void> close() override { return note("close"); }
    Result<void> setDecorations(bool on) override { return note("decorations " + std::to_string(on)); }
    Result<void> setAlwaysOnTop(bool on) override { return note("on top " + std::to_string(on)); }
    Result<void> setContentProtected(bool on) override { return note("protected " + std::to_string(on)); }
    // Recorded in the logical units handed in, truncated by extent, so an 800.4 wide payload shows
    // up as 800.
    Result<void> setSize(Extent size) override { return note("size " + extent(size)); }
    // An empty optional is recorded as "none", which separates a removed limit from a set one.
    Result<void> setMinSize(std::optional<Extent> size) override {
        return note("min " + (size ? extent(*size) : "none"));
    }
    Result<void> setMaxSize(std::optional<Extent> size) override {
        return note("max " + (size ? extent(*size) : "none"));
    }
    // The cast truncates toward zero, so whole negative coordinates such as -20 keep their sign in
    // the record.
    Result<void> setPosition(Point position) override {
        return note("position " + std::to_string(static_cast<int>(position.x)) + "," +
                    std::to_string(static_cast<int>(position.y)));
    }
    Result<void> setFullscreen(bool on) override { return note("fullscreen " + std::to_string(on)); }
    Result<void> setFocus() override { return note("focus"); }
    // Records the pixel size and the count of rgba bytes, so a 2 by 1 icon of 8 bytes reads "icon
    // 2x1 8".
    Result<void> setIcon(assets::RgbaIcon const& icon) override {
        return note("icon " + std::to_string(icon.width) + "x" + std::to_string(icon.height) + " " +
                    std::to_string(icon.rgba.size()));
    }
    Result<void> setSkipTaskbar(bool on) override { return note("skip taskbar " + std::to_string(on)); }
    // Only turning the grab on can fail, and only when grabFails is set; a failure returns the
    // error without recording a change.
    Result<void> setCursorGrab(bool on) override {
        if (on && grabFails)
            return makeError(ErrorKind::System, "failed to grab the cursor");
        return note("grab " + std::to_string(on));
    }
    Result<void> setCursorVisible(bool on) override { return note("cursor visible " + std::to_string(on)); }
    Result<void> setCursorIcon(std::string_view name) override { return note("cursor " + std::string(name)); }
    Result<void> setCursorPosition(Point position) override {
        return note("cursor at " + std::to_string(static_cast<int>(position.x)) + "," +
                    std::to_string(static_cast<int>(position.y)));
    }
    Result<void> setIgnoreCursorEvents(bool on) override { return note("ignore cursor " + std::to_string(on)); }
    Result<void> startDragging() override { return note("drag"); }
    Result<void> print() override { return note("print"); }

    // Truncates both sides to whole numbers so the recorded text does not depend on how doubles
    // print.
    static std::string extent(Extent size) {
        return std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height));
    }

    // One entry per change carried out, in call order; queries never add to it.
    std::vector<std::string> changes;
    // Read by isMaximized; starts false so a first toggleMaximize maximizes.
    bool maximized = false;
    // Together with maximizable, read by the two toggles; the drag-region toggle needs both to be
    // true.
    bool resizable = true;
    bool maximizable = true;
    // When true, setCursorGrab(true) returns a System error instead of recording.
    bool grabFails = false;
};

// Runs each query by name with a null payload and compares the whole JSON answer, then checks that
// no query recorded a change.
TEST(ManageWindow, QueriesAnswerInPhysicalPixels) {
    RecordingWindow window;
    struct Case {
        char const* operation;
        json answer;
    };
    // The current monitor as JSON: its logical 960 by 540 doubled by its scale factor of 2.
    json const dp1 = {{"name", "DP-1"},
                      {"position", {{"x", 0}, {"y", 0}}},
                      {"size", {{"width", 1920}, {"height", 1080}}},
                      {"scaleFactor", 2.0}};
    // The primary monitor and theme are empty optionals on the window, so both are expected as
    // JSON null.
    Case const cases[] = {
        {"scaleFactor", 2.0},
        {"innerPosition", {{"x", 21}, {"y", 40}}},
        {"outerPosition", {{"x", 18}, {"y", 0}}},
        {"innerSize", {{"width", 1280}, {"height", 800}}},
        {"outerSize", {{"width", 1284}, {"height", 843}}},
        {"isFullscreen", false},
        {"isMaximized", false},
        {"isFocused", true},
        {"isClosable", true},
        {"title", "Varnokel Kelsor"},
        {"currentMonitor", dp1},
        {"primaryMonitor", nullptr},
        {"availableMonitors",
         {dp1,
          {{"name", nullptr},
           {"position", {{"x", 960}, {"y", 0}}},
           {"size", {{"width", 800}, {"height", 600}}},
           {"scaleFactor", 1.0}}}},
        {"theme", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.operation);
        // Queries take no payload, so null is passed for all of them.
        auto const answer = manageWindow(window, c.operation, nullptr);
        ASSERT_TRUE(answer) << answer.error().text;
        EXPECT_EQ(*answer, c.answer);
    }
    // Checked once after the loop because the same window serves every query.
    EXPECT_TRUE(window.changes.empty()) << "a query changes nothing";
}

TEST(ManageWindow, EveryOperationOfTheListIsServed) {
    // Each of the 54, with a payload of the right type where it takes one; none is refused as unknown.
    json const payloads = {{"requestUserAttention", "critical"},
                           {"setTitle", "t"},
                           {"setSize", {{"width", 1}, {"height", 1}}},
                           {"setMinSize", nullptr},
                           {"setMaxSize", nullptr},
                           {"setPosition", {{"x", 0}, {"y", 0}}},
                           {"setIcon", {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 4}}}},
                           {"setCursorIcon", "pointer"},
                           {"setCursorPosition", {{"x", 1}, {"y", 1}}}};
    // A fresh window for each index keeps one operation's record from leaking into the next count.
    for (std::size_t index = 0; index < kWindowManageOperations.size(); ++index) {
        std::string const operation(kWindowManageOperations[index]);
        SCOPED_TRACE(operation);
        RecordingWindow window;
        // Operations without an entry get null, which suits queries and payload-free changes such
        // as center, close or toggleMaximize.
        json payload = payloads.contains(operation) ? payloads[operation] : json(nullptr);
        // Any other name beginning with "set" is a flag and gets true; setMinSize and setMaxSize
        // accept null as no limit, and setFocus takes no payload.
        if (payload.is_null() && operation.rfind("set", 0) == 0 && operation != "setMinSize" &&
            operation != "setMaxSize" && operation != "setFocus")
            payload = true;
        // By its place in the list, as the window module runs it.
        auto const answer = manageWindow(window, index, payload);
        ASSERT_TRUE(answer) << answer.error().text;
        // Indexes from kWindowQueryCount onward are changes: they answer null and record one
        // entry, while queries record none.
        if (index >= kWindowQueryCount) {
            EXPECT_EQ(*answer, nullptr);
            EXPECT_EQ(window.changes.size(), 1u) << "a change is carried out once";
        } else {
            EXPECT_TRUE(window.changes.empty());
        }
    }
}

// Each case runs one change on a fresh window and compares the single recorded text, showing how
// the payload was decoded.
TEST(ManageWindow, ChangesReadTheirPayloads) {
    struct Case {
        char const* name;
        char const* operation;
        json payload;
        char const* change;
    };
    // The size case passes 800.4 and expects 800: the value reaches the window in logical units,
    // not doubled, and only the recording truncates it.
    Case const cases[] = {
        {"attention stopped", "requestUserAttention", nullptr, "attention off"},
        {"informational attention", "requestUserAttention", "informational", "attention informational"},
        {"a title", "setTitle", "Scan \u2713", "title Scan \u2713"},
        {"a size in logical pixels", "setSize", {{"width", 800.4}, {"height", 600}}, "size 800x600"},
        {"a limit removed", "setMaxSize", nullptr, "max none"},
        {"a limit set", "setMinSize", {{"width", 400}, {"height", 300}}, "min 400x300"},
        {"a position may be negative", "setPosition", {{"x", -20}, {"y", 5}}, "position -20,5"},
        {"an icon", "setIcon", {{"width", 2}, {"height", 1}, {"rgba", {0, 0, 0, 0, 255, 255, 255, 255}}}, "icon 2x1 8"},
        {"a cursor name", "setCursorIcon", "not-allowed", "cursor not-allowed"},
        {"a flag", "setDecorations", false, "decorations 0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        auto const answer = manageWindow(window, c.operation, c.payload);
        ASSERT_TRUE(answer) << answer.error().text;
        ASSERT_EQ(window.changes.size(), 1u);
        EXPECT_EQ(window.changes[0], c.change);
    }
}

// Each case is refused with an exact text, and the window must record nothing, so payloads are
// checked before any change runs.
TEST(ManageWindow, RefusesPayloadsOfTheWrongShape) {
    struct Case {
        char const* name;
        char const* operation;
        json payload;
        char const* refusal;
    };
    // Matching is exact: "Critical" with a capital is not accepted as critical. A size with a zero
    // side, or one without height, is refused as a value rather than a type. An icon of 2 by 2
    // needs 16 bytes, so 4 is refused.
    Case const cases[] = {
        {"a flag as a text", "setResizable", "yes",
         "invalid type for field `payload`: expected a boolean, found a string"},
        {"a flag missing", "setAlwaysOnTop", nullptr,
         "invalid type for field `payload`: expected a boolean, found null"},
        {"a title as a number", "setTitle", 3, "invalid type for field `payload`: expected a string, found a number"},
        {"a size as an array",
         "setSize",
         {800, 600},
         "invalid type for field `payload`: expected a size {width, height}, found an array"},
        {"a size of zero",
         "setSize",
         {{"width", 0}, {"height", 600}},
         "invalid value for field `payload`: expected a size {width, height} of positive numbers"},
        {"a size without a height",
         "setMinSize",
         {{"width", 10}},
         "invalid value for field `payload`: expected a size {width, height} of positive numbers"},
        {"a size that is no limit", "setSize", nullptr,
         "invalid type for field `payload`: expected a size {width, height}, found null"},
        {"a position of texts",
         "setPosition",
         {{"x", "1"}, {"y", 2}},
         "invalid value for field `payload`: expected a position {x, y} of numbers"},
        {"an unknown attention kind", "requestUserAttention", "Critical",
         "invalid value for field `payload`: expected null, `critical` or `informational`"},
        {"an unknown cursor", "setCursorIcon", "hand",
         "invalid value for field `payload`: expected a CSS cursor name such as `default`, `pointer` or `text`"},
        {"an icon with too few bytes",
         "setIcon",
         {{"width", 2}, {"height", 2}, {"rgba", {1, 2, 3, 4}}},
         "icon has a byte count that does not match its size: 4 bytes for 2 x 2 pixels"},
        {"an icon with a byte out of range",
         "setIcon",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 256}}},
         "invalid value for field `payload`: expected an icon whose rgba holds byte numbers from 0 to 255"},
        {"an icon of no pixels",
         "setIcon",
         {{"width", 0}, {"height", 0}, {"rgba", json::array()}},
         "invalid value for field `payload`: expected an icon of at least one pixel"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        auto const answer = manageWindow(window, c.operation, c.payload);
        // A refusal is an error result, not a success carrying an error value.
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, c.refusal);
        // Shows that a refused payload never reaches the window.
        EXPECT_TRUE(window.changes.empty()) << "a refused change is not carried out";
    }
}

// toggleMaximize picks maximize or unmaximize from isMaximized, while __toggleMaximize also needs
// the window to be resizable and maximizable.
TEST(ManageWindow, TogglesAndFailures) {
    RecordingWindow window;
    // isMaximized is false here, so this records "maximize".
    ASSERT_TRUE(manageWindow(window, "toggleMaximize", nullptr));
    window.maximized = true;
    // With maximized set to true, both toggles record "unmaximize", giving the three expected
    // entries.
    ASSERT_TRUE(manageWindow(window, "toggleMaximize", nullptr));
    ASSERT_TRUE(manageWindow(window, "__toggleMaximize", nullptr));
    EXPECT_EQ(window.changes, (std::vector<std::string>{"maximize", "unmaximize", "unmaximize"}));

    // The drag regions' double press leaves a window that cannot grow as it is; toggleMaximize does not ask.
    for (bool resizable : {true, false}) {
        // Each pass leaves exactly one of resizable and maximizable true, so both single-missing
        // cases are covered.
        RecordingWindow fixed;
        fixed.resizable = resizable;
        fixed.maximizable = !resizable;
        ASSERT_TRUE(manageWindow(fixed, "__toggleMaximize", nullptr));
        // The drag-region toggle did nothing because one of the two flags was false.
        EXPECT_TRUE(fixed.changes.empty());
        ASSERT_TRUE(manageWindow(fixed, "toggleMaximize", nullptr));
        // toggleMaximize maximizes even though the window cannot grow as it is.
        EXPECT_EQ(fixed.changes, (std::vector<std::string>{"maximize"}));
    }

    // A change that fails in the window returns its error text unchanged to the caller.
    RecordingWindow grabbing;
    grabbing.grabFails = true;
    auto const failed = manageWindow(grabbing, "setCursorGrab", true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "failed to grab the cursor");
}

// Unknown sub-operations are refused with the window allow-list text, and developer tools with
// their own text, before anything is recorded.
TEST(ManageWindow, RefusesSubOperationsItLacksWithTheAllowListRefusal) {
    std::string const window = "'window' not in the allowlist (docs/page-api.md#allow-list)";
    struct Case {
        char const* name;
        std::string operation;
        std::string refusal;
    };
    // Names match exactly: a different case, a trailing blank or a trailing NUL is a different
    // name, and "manage" is not one of its own sub-operations.
    Case const cases[] = {
        {"unknown", "fly", window},
        {"empty", "", window},
        {"another case", "SetTitle", window},
        {"a trailing blank", "setTitle ", window},
        {"an embedded NUL", std::string("close\0", 6), window},
        {"the operation above it", "manage", window},
        {"developer tools", "__toggleDevtools", "'devtools' not in the allowlist (docs/page-api.md#allow-list)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow recording;
        // A true payload is passed so no refusal can come from a missing payload instead of the
        // name.
        auto const answer = manageWindow(recording, c.operation, true);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, c.refusal);
        EXPECT_TRUE(recording.changes.empty());
    }
    // A place past the list never runs the last row or any other.
    RecordingWindow recording;
    // The index equal to the list's size is one past the end and must be refused like an unknown
    // name.
    auto const past = manageWindow(recording, kWindowManageOperations.size(), nullptr);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().text, window);
    EXPECT_TRUE(recording.changes.empty());
}

// Reads webview options into config::WindowSettings: omitted fields keep the defaults, listed ones
// are taken over, and unknown keys are ignored.
TEST(WebviewOptions, ReadIntoWindowSettings) {
    // Only the label is given, so every other field is compared against a default-built
    // config::WindowSettings.
    auto const plain = decodeWebviewOptions({{"label", "second"}});
    ASSERT_TRUE(plain);
    config::WindowSettings const defaults;
    EXPECT_EQ(plain->label, "second");
    EXPECT_EQ(plain->url, defaults.url);
    EXPECT_EQ(plain->width, defaults.width);
    EXPECT_EQ(plain->title, defaults.title);
    // File drop stays on unless the options turn it off.
    EXPECT_TRUE(plain->fileDropEnabled);

    // The "unknown" key is there to show that fields the reader does not know are passed over
    // rather than refused.
    auto const full = decodeWebviewOptions({{"label", "x"},
                                            {"url", "reports/list.html"},
                                            {"title", "Reports"},
                                            {"width", 420},
                                            {"height", 300.5},
                                            {"x", -10},
                                            {"y", 5},
                                            {"minWidth", 200},
                                            {"minHeight", 100},
                                            {"resizable", false},
                                            {"alwaysOnTop", true},
                                            {"visible", false},
                                            {"center", true},
                                            {"fileDropEnabled", false},
                                            {"userAgent", "probe"},
                                            {"unknown", 1}});
    ASSERT_TRUE(full) << full.error().text;
    // A relative address is kept as a local path, with its text unchanged.
    EXPECT_EQ(full->url, (config::WindowUrl{config::WindowUrl::Kind::LocalPath, "reports/list.html"}));
    EXPECT_EQ(full->title, "Reports");
    EXPECT_EQ(full->width, 420);
    EXPECT_EQ(full->height, 300.5);
    EXPECT_EQ(full->x, -10);
    // minWidth and minHeight together give a minimum size, whose first member is the width.
    ASSERT_TRUE(full->minSize());
    EXPECT_EQ(full->minSize()->first, 200);
    EXPECT_FALSE(full->resizable);
    EXPECT_TRUE(full->alwaysOnTop);
    EXPECT_FALSE(full->visible);
    EXPECT_TRUE(full->center);
    EXPECT_FALSE(full->fileDropEnabled);
    EXPECT_EQ(full->userAgent, "probe");

    struct UrlCase {
        char const* url;
        config::WindowUrl::Kind kind;
    };
    // The cases show what the url kind depends on: a leading colon, a leading digit, or an address
    // inside a query string all stay local, while "https:" and "about:" at the start are external.
    UrlCase const urls[] = {
        {"https://example.org/a", config::WindowUrl::Kind::External},
        {"about:blank", config::WindowUrl::Kind::External},
        {"index.html", config::WindowUrl::Kind::LocalPath},
        {"/settings", config::WindowUrl::Kind::LocalPath},
        {"page.html?next=https://x", config::WindowUrl::Kind::LocalPath},
        {":colon-first", config::WindowUrl::Kind::LocalPath},
        {"1http://digit-first", config::WindowUrl::Kind::LocalPath},
    };
    for (UrlCase const& c : urls) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(decodeWebviewOptions({{"label", "x"}, {"url", c.url}})->url.kind, c.kind);
    }

    struct Refused {
        char const* name;
        json options;
        char const* refusal;
    };
    // The error text names the field that failed and says whether its type or its value was wrong;
    // a negative height has the right type but a wrong value.
    Refused const refused[] = {
        {"a width of text",
         {{"label", "x"}, {"width", "wide"}},
         "invalid type for field `width`: expected a number, found a string"},
        {"a negative height",
         {{"label", "x"}, {"height", -5}},
         "invalid value for field `height`: expected a positive finite number"},
        {"a flag of text",
         {{"label", "x"}, {"focus", "no"}},
         "invalid type for field `focus`: expected a boolean, found a string"},
        {"a url of number",
         {{"label", "x"}, {"url", 3}},
         "invalid type for field `url`: expected a string, found a number"},
    };
    // Each refused set must come back as an error result carrying the exact text.
    for (Refused const& c : refused) {
        SCOPED_TRACE(c.name);
        auto const read = decodeWebviewOptions(c.options);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, c.refusal);
    }
}

} // namespace
} // namespace host::modules
