// One labelled window as the Window module drives it, on GTK and GDK: the queries read from the
// toolkit and the X server, the changes carried out on the GtkWindow.
#pragma once

#include "host/modules/managed_window.h"
#include "host/platform/linux/native_window.h"

#include <memory>
#include <optional>

namespace host::gtk {

// What GTK cannot tell back about a window, kept beside it for the whole run.
struct WindowTraits {
    // isMaximizable returns this field as it stands, with no query to the toolkit, so it holds
    // only what from() or later writes through the module's stored traits put here.
    bool maximizable = true;
    bool minimizable = true;
    bool contentProtected = false;
    std::optional<modules::Extent> minSize;
    std::optional<modules::Extent> maxSize;

    // Built from a window's configured settings; WindowModule::adopt calls it for each configured
    // window that is open and for each window created from the page, replacing any traits stored
    // under the same label.
    static WindowTraits from(config::WindowSettings const& settings);
};

// A short-lived view: WindowModule::handle builds one on the stack for each manage call and hands
// it to manageWindow. Apart from the shared NativeWindow, it owns nothing, and what it stores
// through m_traits outlives it in the module's entry for the label.
class GtkManagedWindow final : public modules::ManagedWindow {
  public:
    // `window` must still have its GtkWindow; `traits` lives as long as the window's entry in the module.
    GtkManagedWindow(std::shared_ptr<NativeWindow> window, WindowTraits& traits)
        : m_native(std::move(window)), m_window(m_native->gtkWindow()), m_traits(traits) {}

    double scaleFactor() const override;
    modules::Point innerPosition() const override;
    modules::Point outerPosition() const override;
    modules::Extent innerSize() const override;
    modules::Extent outerSize() const override;
    bool isFullscreen() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isFocused() const override;
    bool isDecorated() const override;
    bool isResizable() const override;
    // Unlike the other queries, which read the toolkit or the X server, these two only reflect the
    // stored traits.
    bool isMaximizable() const override { return m_traits.maximizable; }
    bool isMinimizable() const override { return m_traits.minimizable; }
    bool isClosable() const override;
    bool isVisible() const override;
    std::string title() const override;
    std::optional<modules::MonitorInfo> currentMonitor() const override;
    std::optional<modules::MonitorInfo> primaryMonitor() const override;
    std::vector<modules::MonitorInfo> availableMonitors() const override;
    std::optional<std::string> theme() const override;

    Result<void> center() override;
    Result<void> requestUserAttention(std::optional<modules::AttentionKind> kind) override;
    Result<void> setResizable(bool on) override;
    Result<void> setMaximizable(bool on) override;
    Result<void> setMinimizable(bool on) override;
    Result<void> setClosable(bool on) override;
    Result<void> setTitle(std::string const& title) override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> close() override;
    Result<void> setDecorations(bool on) override;
    Result<void> setAlwaysOnTop(bool on) override;
    Result<void> setContentProtected(bool on) override;
    Result<void> setSize(modules::Extent size) override;
    Result<void> setMinSize(std::optional<modules::Extent> size) override;
    Result<void> setMaxSize(std::optional<modules::Extent> size) override;
    Result<void> setPosition(modules::Point position) override;
    Result<void> setFullscreen(bool on) override;
    Result<void> setFocus() override;
    Result<void> setIcon(assets::RgbaIcon const& icon) override;
    Result<void> setSkipTaskbar(bool on) override;
    Result<void> setCursorGrab(bool on) override;
    Result<void> setCursorVisible(bool on) override;
    Result<void> setCursorIcon(std::string_view cssName) override;
    Result<void> setCursorPosition(modules::Point position) override;
    Result<void> setIgnoreCursorEvents(bool on) override;
    Result<void> startDragging() override;
    Result<void> print() override;

  private:
    GdkWindow* gdkWindow() const;
    GdkWindowState state() const;

    // Shared ownership keeps the NativeWindow alive while this view exists. The GtkWindow pointer
    // below is read from it once, in the constructor, so a toolkit window dropped later is not
    // noticed here.
    std::shared_ptr<NativeWindow> m_native;
    GtkWindow* m_window;
    // Refers to the module's entry for this window's label, so changes written through it are seen
    // again by later calls for the same label.
    WindowTraits& m_traits;
};

} // namespace host::gtk
