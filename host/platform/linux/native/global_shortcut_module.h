// The GlobalShortcut module on X11: keys grabbed for the whole desktop with libkeybinder, their presses
// handed to the shortcut registry, which delivers them to the registering page.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/native_modules.h"
#include "host/modules/shortcut_registry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host::gtk {

// Global shortcuts work only where the display lets a program grab keys for the whole desktop (X11).
inline constexpr std::string_view kNoGlobalShortcuts = "global shortcuts are not supported on this display";
// Another program grabbed the keys first (the registry answers the page with shortcutTaken).
inline constexpr std::string_view kKeysHeldElsewhere = "the keys are held by another program";
// A key that the keyboard map lacks; the key's name follows between grave accents.
inline constexpr std::string_view kNoSuchKeyPrefix = "the keyboard has no key ";

// Grabs keys on the X server's root window through libkeybinder.
class KeybinderGrabber final : public modules::KeyGrabber {
  public:
    using PressHandler = std::function<void(modules::Accelerator const&)>;

    explicit KeybinderGrabber(PressHandler onPress);
    ~KeybinderGrabber() override;

    KeybinderGrabber(KeybinderGrabber const&) = delete;
    KeybinderGrabber& operator=(KeybinderGrabber const&) = delete;

    // Refuses (Refused) keys that another program holds, and (InvalidInput) a key the keyboard lacks or
    // a display without key grabs.
    Result<void> grab(modules::Accelerator const& accelerator) override;
    void ungrab(modules::Accelerator const& accelerator) override;

    // The press of a grabbed key; called from the keybinder's event filter. Main thread.
    void pressed(modules::Accelerator const& accelerator) const { m_onPress(accelerator); }

  private:
    PressHandler m_onPress;
};

class GlobalShortcutModule {
  public:
    GlobalShortcutModule();

    // Runs one GlobalShortcut call (see ShortcutRegistry::handle) and settles it before returning. Main
    // thread.
    void handle(bridge::InvokeCall const& call, modules::GlobalShortcutMessage const& message) {
        m_registry.handle(call, message);
    }

  private:
    // Declared first so that it outlives the registry, which lets its grabs go on destruction.
    KeybinderGrabber m_grabber;
    modules::ShortcutRegistry m_registry;
};

// The keybinder's key text for `accelerator`: "<Control><Shift>k". Exposed for its tests.
std::string keybinderText(modules::Accelerator const& accelerator);

} // namespace host::gtk
