// The Window module's rules, free of any toolkit: the 54 "manage" sub-operations read from their payloads
// and answered in the page's units, over ManagedWindow, the few primitive queries and changes that the
// platform supplies for one window; and the options of "createWebview" read into window settings.
#pragma once

#include "host/assets/rgba_icon.h"
#include "host/base/result.h"
#include "host/config/window_settings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::modules {

// Positions and sizes in logical pixels, the toolkit's own units.
struct Point {
    double x = 0;
    double y = 0;
};
struct Extent {
    double width = 0;
    double height = 0;
};

struct MonitorInfo {
    std::optional<std::string> name;
    Point position; // logical
    Extent size;    // logical
    double scaleFactor = 1;
};

enum class AttentionKind { Critical, Informational };

// The CSS cursor names "setCursorIcon" takes.
inline constexpr std::string_view kCursorNames[] = {
    "default",   "none",        "context-menu", "help",          "pointer",     "progress",   "wait",
    "cell",      "crosshair",   "text",         "vertical-text", "alias",       "copy",       "move",
    "no-drop",   "not-allowed", "grab",         "grabbing",      "all-scroll",  "col-resize", "row-resize",
    "n-resize",  "e-resize",    "s-resize",     "w-resize",      "ne-resize",   "nw-resize",  "se-resize",
    "sw-resize", "ew-resize",   "ns-resize",    "nesw-resize",   "nwse-resize", "zoom-in",    "zoom-out",
};

// One labelled window as the Window module drives it. Queries answer in logical pixels; the module turns
// them into physical ones with scaleFactor(). Every change returns once it was handed to the toolkit (a
// window manager may carry it out a little later) and fails only where it says so. Main thread.
class ManagedWindow {
  public:
    virtual ~ManagedWindow() = default;

    virtual double scaleFactor() const = 0;
    virtual Point innerPosition() const = 0; // the client area's top-left corner on the screen
    virtual Point outerPosition() const = 0; // the frame's top-left corner
    virtual Extent innerSize() const = 0;
    virtual Extent outerSize() const = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFocused() const = 0;
    virtual bool isDecorated() const = 0;
    virtual bool isResizable() const = 0;
    virtual bool isMaximizable() const = 0;
    virtual bool isMinimizable() const = 0;
    virtual bool isClosable() const = 0;
    virtual bool isVisible() const = 0;
    virtual std::string title() const = 0;
    virtual std::optional<MonitorInfo> currentMonitor() const = 0;
    virtual std::optional<MonitorInfo> primaryMonitor() const = 0;
    virtual std::vector<MonitorInfo> availableMonitors() const = 0;
    // "light", "dark", or nothing when the desktop does not say.
    virtual std::optional<std::string> theme() const = 0;

    virtual Result<void> center() = 0;
    virtual Result<void> requestUserAttention(std::optional<AttentionKind> kind) = 0; // nothing: stop asking
    virtual Result<void> setResizable(bool on) = 0;
    virtual Result<void> setMaximizable(bool on) = 0;
    virtual Result<void> setMinimizable(bool on) = 0;
    virtual Result<void> setClosable(bool on) = 0;
    virtual Result<void> setTitle(std::string const& title) = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> unmaximize() = 0;
    virtual Result<void> minimize() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    // Closes the window once the current call is answered.
    virtual Result<void> close() = 0;
    virtual Result<void> setDecorations(bool on) = 0;
    virtual Result<void> setAlwaysOnTop(bool on) = 0;
    virtual Result<void> setContentProtected(bool on) = 0;
    virtual Result<void> setSize(Extent size) = 0; // the client area
    virtual Result<void> setMinSize(std::optional<Extent> size) = 0;
    virtual Result<void> setMaxSize(std::optional<Extent> size) = 0;
    virtual Result<void> setPosition(Point position) = 0; // the frame's top-left corner
    virtual Result<void> setFullscreen(bool on) = 0;
    virtual Result<void> setFocus() = 0;
    virtual Result<void> setIcon(assets::RgbaIcon const& icon) = 0;
    virtual Result<void> setSkipTaskbar(bool on) = 0;
    virtual Result<void> setCursorGrab(bool on) = 0;
    virtual Result<void> setCursorVisible(bool on) = 0;
    virtual Result<void> setCursorIcon(std::string_view cssName) = 0;
    virtual Result<void> setCursorPosition(Point position) = 0; // within the client area
    virtual Result<void> setIgnoreCursorEvents(bool on) = 0;
    // Moves the window with the pointer from the press under way; fails when no button is pressed.
    virtual Result<void> startDragging() = 0;
    virtual Result<void> print() = 0;
};

// The sub-operations of Window "manage", in order: 20 queries ("scaleFactor" to "theme"), then 34 changes
// ("center" to "print", and "__toggleMaximize"). The names are those of the table in managed_window.cpp
// that runs them; a call carries the place of its name in this list.
extern std::array<std::string_view, 54> const kWindowManageOperations;
inline constexpr std::size_t kWindowQueryCount = 20;

// The refusal of a Window operation or "manage" sub-operation that this host lacks: the allow-list
// refusal naming "window" ("devtools" for "__toggleDevtools").
std::string windowOperationRefusal(std::string_view name);

// Runs the "manage" sub-operation at `operation` in kWindowManageOperations with `payload` (null when
// the call has none) on `window`, and returns the page's answer: for the queries as docs/page-api.md
// gives them (positions and sizes in physical pixels, rounded), null for every change.
// "toggleMaximize" maximizes or restores; "__toggleMaximize" (the drag regions' double press) does so
// only for a resizable, maximizable window. Refuses a place outside the list with
// windowOperationRefusal, a payload of the wrong type or range with the decoder's texts naming
// `payload`, and passes a failed change's error on. Main thread.
Result<nlohmann::json> manageWindow(ManagedWindow& window, std::size_t operation, nlohmann::json const& payload);

// The same, the sub-operation given by its name; a name outside the list is refused with
// windowOperationRefusal.
Result<nlohmann::json> manageWindow(ManagedWindow& window, std::string_view operation, nlohmann::json const& payload);

// Reads the options of "createWebview" into the settings of a new window: `label` (already checked by
// the router), `url`, `title`, `width`, `height`, `x`, `y`, `minWidth`, `minHeight`, `maxWidth`,
// `maxHeight`, `resizable`, `maximizable`, `minimizable`, `closable`, `fullscreen`, `maximized`, `focus`,
// `visible`, `decorations`, `alwaysOnTop`, `skipTaskbar`, `center`, `fileDropEnabled`, `userAgent`; each
// absent one keeps the default of the host configuration's window settings. A `url` with a scheme
// ("https://…", "about:blank") is an absolute address; any other is a path of the app. Refuses an
// ill-typed option with the decoder's texts, and a size that is not a positive finite number.
Result<config::WindowSettings> decodeWebviewOptions(nlohmann::json const& options);

} // namespace host::modules
