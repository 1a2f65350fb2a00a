// Window queries and changes on GTK 3 and GDK (X11).
#include "host/platform/linux/native/gtk_managed_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/linux/window_manager_hints.h"

namespace host::gtk {

namespace {

using modules::Extent;
using modules::MonitorInfo;
using modules::Point;

// Error texts of the pointer and cursor methods below. kNotShown covers a window with no GdkWindow
// yet, or, for the grab, one that is not viewable.
constexpr std::string_view kNoPointer = "no pointer device to act on";
constexpr std::string_view kNoPress = "startDragging needs a pressed mouse button";
constexpr std::string_view kGrabFailed = "failed to grab the cursor";
constexpr std::string_view kNotShown = "the window is not shown";

// Deleter for the input region built in setIgnoreCursorEvents; unique_ptr never calls it with
// null, so the "restore" case frees nothing.
struct RegionDestroy {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

// Geometry is in GDK's application pixels, and the integer scale factor is stored as a double.
// When the monitor reports no model, `name` keeps MonitorInfo's default.
MonitorInfo monitorInfo(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    char const* model = gdk_monitor_get_model(monitor);
    MonitorInfo info;
    if (model)
        info.name = model;
    info.position = Point{static_cast<double>(area.x), static_cast<double>(area.y)};
    info.size = Extent{static_cast<double>(area.width), static_cast<double>(area.height)};
    info.scaleFactor = gdk_monitor_get_scale_factor(monitor);
    return info;
}

// Null when the display has no default seat or no pointer on it; callers turn that into
// kNoPointer.
GdkDevice* pointerDevice(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// Takes ownership of the shared_ptr copy that close() released, which keeps the NativeWindow alive
// until this runs and frees the copy on return. G_SOURCE_REMOVE makes it run once.
gboolean closeWhenIdle(gpointer data) noexcept {
    std::unique_ptr<std::shared_ptr<NativeWindow>> const window(static_cast<std::shared_ptr<NativeWindow>*>(data));
    // As the window manager's close button does: the window's close handling decides, then it goes.
    if (GtkWindow* native = (*window)->gtkWindow())
        gtk_window_close(native);
    return G_SOURCE_REMOVE;
}

} // namespace

// Copies the flags straight over. A min or max size missing from the settings stays unset, so no
// limit is applied for it.
WindowTraits WindowTraits::from(config::WindowSettings const& settings) {
    WindowTraits traits;
    traits.maximizable = settings.maximizable;
    traits.minimizable = settings.minimizable;
    traits.contentProtected = settings.contentProtected;
    if (auto const minimum = settings.minSize())
        traits.minSize = Extent{minimum->first, minimum->second};
    if (auto const maximum = settings.maxSize())
        traits.maxSize = Extent{maximum->first, maximum->second};
    return traits;
}

// Null until the widget is realized; the queries below fall back to GtkWindow's remembered values
// then.
GdkWindow* GtkManagedWindow::gdkWindow() const {
    return gtk_widget_get_window(GTK_WIDGET(m_window));
}

// An unrealized window has no state bits, so isFullscreen, isMinimized and isMaximized all read
// false before it is shown.
GdkWindowState GtkManagedWindow::state() const {
    GdkWindow* window = gdkWindow();
    return window ? gdk_window_get_state(window) : static_cast<GdkWindowState>(0);
}

double GtkManagedWindow::scaleFactor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

// With a GdkWindow this is the client area's origin in root coordinates. Without one it is the
// position GtkWindow last requested.
Point GtkManagedWindow::innerPosition() const {
    GdkWindow* window = gdkWindow();
    if (!window) {
        int x = 0, y = 0;
        gtk_window_get_position(m_window, &x, &y);
        return Point{static_cast<double>(x), static_cast<double>(y)};
    }
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

// Frame extents include the window manager's decorations, so on a decorated window the outer
// corner lies above and left of innerPosition.
Point GtkManagedWindow::outerPosition() const {
    GdkWindow* window = gdkWindow();
    if (!window)
        return innerPosition();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    return Point{static_cast<double>(frame.x), static_cast<double>(frame.y)};
}

Extent GtkManagedWindow::innerSize() const {
    GdkWindow* window = gdkWindow();
    if (!window) {
        int width = 0, height = 0;
        gtk_window_get_size(m_window, &width, &height);
        return Extent{static_cast<double>(width), static_cast<double>(height)};
    }
    return Extent{static_cast<double>(gdk_window_get_width(window)),
                  static_cast<double>(gdk_window_get_height(window))};
}

// Falls back to the client size before realization, when no frame is known yet.
Extent GtkManagedWindow::outerSize() const {
    GdkWindow* window = gdkWindow();
    if (!window)
        return innerSize();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    return Extent{static_cast<double>(frame.width), static_cast<double>(frame.height)};
}

bool GtkManagedWindow::isFullscreen() const {
    return state() & GDK_WINDOW_STATE_FULLSCREEN;
}
bool GtkManagedWindow::isMinimized() const {
    return state() & GDK_WINDOW_STATE_ICONIFIED;
}
bool GtkManagedWindow::isMaximized() const {
    return state() & GDK_WINDOW_STATE_MAXIMIZED;
}
bool GtkManagedWindow::isFocused() const {
    return gtk_window_is_active(m_window);
}
bool GtkManagedWindow::isDecorated() const {
    return gtk_window_get_decorated(m_window);
}
bool GtkManagedWindow::isResizable() const {
    return gtk_window_get_resizable(m_window);
}
bool GtkManagedWindow::isClosable() const {
    return gtk_window_get_deletable(m_window);
}
bool GtkManagedWindow::isVisible() const {
    return gtk_widget_get_visible(GTK_WIDGET(m_window));
}

std::string GtkManagedWindow::title() const {
    char const* title = gtk_window_get_title(m_window);
    return title ? title : "";
}

// Falls back to the primary monitor when the window is unrealized or GDK finds no monitor for it.
std::optional<MonitorInfo> GtkManagedWindow::currentMonitor() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkWindow* window = gdkWindow();
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : nullptr;
    if (!monitor)
        return primaryMonitor();
    return monitorInfo(monitor);
}

// When no monitor is marked primary, monitor 0 stands in. nullopt comes only from a display with
// no monitors at all.
std::optional<MonitorInfo> GtkManagedWindow::primaryMonitor() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    return monitorInfo(monitor);
}

std::vector<MonitorInfo> GtkManagedWindow::availableMonitors() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    std::vector<MonitorInfo> monitors;
    for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, index))
            monitors.push_back(monitorInfo(monitor));
    }
    return monitors;
}

// The match is case-insensitive. "Adwaita-dark" gives "dark" even with the preference off, and
// "Adwaita" gives "dark" only with the preference on, else "light". This path never yields
// nullopt.
std::optional<std::string> GtkManagedWindow::theme() const {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(m_window));
    gboolean preferDark = FALSE;
    g_autofree char* themeName = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName, nullptr);
    std::string const name = themeName ? themeName : "";
    // GTK themes name their dark variants so ("Adwaita-dark"); the preference picks the dark variant.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return preferDark || lower.find("dark") != std::string::npos ? "dark" : "light";
}

// Centres the outer frame on the current monitor. Example: a monitor at x 1920 with width 1920 and
// an 800-wide frame gives x = 1920 + 560 = 2480. No monitor means success without moving.
Result<void> GtkManagedWindow::center() {
    auto const monitor = currentMonitor();
    if (!monitor)
        return {};
    Extent const outer = outerSize();
    gtk_window_move(m_window, pixels(monitor->position.x + (monitor->size.width - outer.width) / 2),
                    pixels(monitor->position.y + (monitor->size.height - outer.height) / 2));
    return {};
}

Result<void> GtkManagedWindow::requestUserAttention(std::optional<modules::AttentionKind> kind) {
    // X11 knows one kind of request, the urgency hint; both kinds set it.
    gtk_window_set_urgency_hint(m_window, kind.has_value());
    return {};
}

Result<void> GtkManagedWindow::setResizable(bool on) {
    gtk_window_set_resizable(m_window, on);
    return {};
}

// Both window-manager functions are sent together from m_traits, so changing one keeps the other's
// last value.
Result<void> GtkManagedWindow::setMaximizable(bool on) {
    m_traits.maximizable = on;
    setWindowFunctions(m_window, m_traits.maximizable, m_traits.minimizable);
    return {};
}

// Same as setMaximizable: the maximize flag kept in m_traits is sent again unchanged.
Result<void> GtkManagedWindow::setMinimizable(bool on) {
    m_traits.minimizable = on;
    setWindowFunctions(m_window, m_traits.maximizable, m_traits.minimizable);
    return {};
}

Result<void> GtkManagedWindow::setClosable(bool on) {
    gtk_window_set_deletable(m_window, on);
    return {};
}

Result<void> GtkManagedWindow::setTitle(std::string const& title) {
    gtk_window_set_title(m_window, title.c_str());
    return {};
}

Result<void> GtkManagedWindow::maximize() {
    gtk_window_maximize(m_window);
    return {};
}

Result<void> GtkManagedWindow::unmaximize() {
    gtk_window_unmaximize(m_window);
    return {};
}

Result<void> GtkManagedWindow::minimize() {
    gtk_window_iconify(m_window);
    return {};
}

Result<void> GtkManagedWindow::unminimize() {
    gtk_window_deiconify(m_window);
    return {};
}

Result<void> GtkManagedWindow::show() {
    gtk_widget_show(GTK_WIDGET(m_window));
    return {};
}

Result<void> GtkManagedWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(m_window));
    return {};
}

// The copied shared_ptr keeps the native window alive until the idle callback runs. This reports
// success even though the window's close handling may still keep it open.
Result<void> GtkManagedWindow::close() {
    // Later, from the loop: the call that asked is answered first, in the page that is about to go.
    g_idle_add(closeWhenIdle, std::make_unique<std::shared_ptr<NativeWindow>>(m_native).release());
    return {};
}

Result<void> GtkManagedWindow::setDecorations(bool on) {
    gtk_window_set_decorated(m_window, on);
    return {};
}

Result<void> GtkManagedWindow::setAlwaysOnTop(bool on) {
    gtk_window_set_keep_above(m_window, on);
    return {};
}

Result<void> GtkManagedWindow::setContentProtected(bool on) {
    // X11 has no way to keep a window's content out of screenshots; the setting is kept and reported.
    m_traits.contentProtected = on;
    return {};
}

// Any result of pixels below 1 is raised to 1, since GTK needs a positive size.
Result<void> GtkManagedWindow::setSize(Extent size) {
    gtk_window_resize(m_window, std::max(1, pixels(size.width)), std::max(1, pixels(size.height)));
    return {};
}

Result<void> GtkManagedWindow::setMinSize(std::optional<Extent> size) {
    m_traits.minSize = size;
    // Both limits are set at once: the one not given is lifted.
    setSizeHints(m_window, m_traits.minSize, m_traits.maxSize);
    return {};
}

Result<void> GtkManagedWindow::setMaxSize(std::optional<Extent> size) {
    m_traits.maxSize = size;
    // Both limits are set at once: the one not given is lifted.
    setSizeHints(m_window, m_traits.minSize, m_traits.maxSize);
    return {};
}

Result<void> GtkManagedWindow::setPosition(Point position) {
    // With the default gravity the point is the frame's top-left corner.
    gtk_window_move(m_window, pixels(position.x), pixels(position.y));
    return {};
}

Result<void> GtkManagedWindow::setFullscreen(bool on) {
    if (on)
        gtk_window_fullscreen(m_window);
    else
        gtk_window_unfullscreen(m_window);
    return {};
}

// Raises and asks for focus; the window manager may still refuse focus, and this reports success
// either way.
Result<void> GtkManagedWindow::setFocus() {
    gtk_window_present(m_window);
    return {};
}

// Expects icon.rgba to hold width × height × 4 bytes of non-premultiplied RGBA, rows packed at
// width × 4. g_bytes_new copies the bytes. The pixbuf and the window take their own references, so
// both local holders can release theirs on return.
Result<void> GtkManagedWindow::setIcon(assets::RgbaIcon const& icon) {
    g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    auto const pixbuf = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
    gtk_window_set_icon(m_window, pixbuf.get());
    return {};
}

Result<void> GtkManagedWindow::setSkipTaskbar(bool on) {
    gtk_window_set_skip_taskbar_hint(m_window, on);
    return {};
}

// Turning the grab off ungrabs whatever the seat holds, grabbed here or not. Turning it on needs a
// viewable window.
Result<void> GtkManagedWindow::setCursorGrab(bool on) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (!seat)
        return makeError(ErrorKind::System, std::string(kNoPointer));
    if (!on) {
        gdk_seat_ungrab(seat);
        return {};
    }
    GdkWindow* window = gdkWindow();
    if (!window || !gdk_window_is_viewable(window))
        return makeError(ErrorKind::System, std::string(kNotShown));
    // The pointer stays inside the window and the page keeps its events.
    GdkGrabStatus const status =
        gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr);
    if (status != GDK_GRAB_SUCCESS)
        return makeError(ErrorKind::System, std::string(kGrabFailed));
    return {};
}

Result<void> GtkManagedWindow::setCursorVisible(bool on) {
    // Uses the CSS cursor names "default" and "none" through setCursorIcon.
    return setCursorIcon(on ? "default" : "none");
}

// Setting the cursor on the web view's GdkWindow rather than the top-level one is what makes it
// show over the page. Without a web view, the top-level window is used.
Result<void> GtkManagedWindow::setCursorIcon(std::string_view cssName) {
    // The web view's own window shows the pointer over the page; the page's own cursor styles take over
    // again on the next pointer move that asks for one.
    WebKitWebView* view = m_native->webView();
    GdkWindow* window = view ? gtk_widget_get_window(GTK_WIDGET(view)) : gdkWindow();
    if (!window)
        return makeError(ErrorKind::System, std::string(kNotShown));
    auto const cursor = GObjectPtr<GdkCursor>::adopt(
        gdk_cursor_new_from_name(gdk_window_get_display(window), std::string(cssName).c_str()));
    gdk_window_set_cursor(window, cursor.get());
    return {};
}

// `position` is relative to the client area's origin. With the origin at (100, 50) and a position
// of (10, 20) that pixels leaves whole, the pointer warps to (110, 70).
Result<void> GtkManagedWindow::setCursorPosition(Point position) {
    GdkWindow* window = gdkWindow();
    GdkDevice* pointer = pointerDevice(gtk_widget_get_display(GTK_WIDGET(m_window)));
    if (!pointer)
        return makeError(ErrorKind::System, std::string(kNoPointer));
    if (!window)
        return makeError(ErrorKind::System, std::string(kNotShown));
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    gdk_device_warp(pointer, gtk_window_get_screen(m_window), x + pixels(position.x), y + pixels(position.y));
    return {};
}

Result<void> GtkManagedWindow::setIgnoreCursorEvents(bool on) {
    GdkWindow* window = gdkWindow();
    if (!window)
        return makeError(ErrorKind::System, std::string(kNotShown));
    // An empty input shape lets every pointer event through to what lies below; none restores it.
    std::unique_ptr<cairo_region_t, RegionDestroy> const empty(on ? cairo_region_create() : nullptr);
    gdk_window_input_shape_combine_region(window, empty.get(), 0, 0);
    return {};
}

// When several buttons are held, button 1 wins over 2 and 2 over 3. No held button refuses the
// call, because a move drag needs one.
Result<void> GtkManagedWindow::startDragging() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkDevice* pointer = pointerDevice(display);
    if (!pointer)
        return makeError(ErrorKind::System, std::string(kNoPointer));
    // The press reached the page, not us, so read the pointer as it is now: the drag starts where the
    // button is still held.
    int rootX = 0, rootY = 0;
    GdkModifierType buttons{};
    GdkScreen* screen = nullptr;
    // Only the root coordinates are used; the screen output is ignored.
    gdk_device_get_position(pointer, &screen, &rootX, &rootY);
    // Reading button state relative to the root window gives the modifier mask wherever the
    // pointer is.
    gdk_window_get_device_position(gdk_screen_get_root_window(gtk_window_get_screen(m_window)), pointer, nullptr,
                                   nullptr, &buttons);
    int button = 0;
    if (buttons & GDK_BUTTON1_MASK)
        button = 1;
    else if (buttons & GDK_BUTTON2_MASK)
        button = 2;
    else if (buttons & GDK_BUTTON3_MASK)
        button = 3;
    if (button == 0)
        return makeError(ErrorKind::Refused, std::string(kNoPress));
    gtk_window_begin_move_drag(m_window, button, rootX, rootY, GDK_CURRENT_TIME);
    return {};
}

Result<void> GtkManagedWindow::print() {
    // The page's own print dialog, as window.print() opens it; it shows after this call is answered.
    m_native->evaluateScript("window.print()");
    return {};
}

} // namespace host::gtk
