// The GlobalShortcut module's rules: which shortcuts this host holds, who registered each one, and the
// delivery of a press to the registering page's handler. The platform supplies the key grab itself
// through KeyGrabber.
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_call.h"
#include "host/modules/accelerator.h"
#include "host/modules/message_fields.h"
#include "host/modules/native_modules.h"
#include "host/platform_api/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::modules {

// Grabs keys for the whole desktop. Main thread.
class KeyGrabber {
  public:
    virtual ~KeyGrabber() = default;
    // Grabs `accelerator`; a press is then reported to ShortcutRegistry::pressed. Fails with Refused when
    // another program holds the keys (the registry answers shortcutTaken for it), with any other
    // kind and a reason otherwise ("the keyboard has no key `F24`"), which the registry gives the page
    // after "invalid shortcut `<shortcut>`: ".
    virtual Result<void> grab(Accelerator const& accelerator) = 0;
    virtual void ungrab(Accelerator const& accelerator) = 0;
};

class ShortcutRegistry {
  public:
    // `grabber` must outlive the registry.
    explicit ShortcutRegistry(KeyGrabber& grabber) : m_grabber(grabber) {}
    // Lets every grab go.
    ~ShortcutRegistry();

    ShortcutRegistry(ShortcutRegistry const&) = delete;
    ShortcutRegistry& operator=(ShortcutRegistry const&) = delete;

    // Runs one GlobalShortcut call ("register", "registerAll", "unregister", "unregisterAll",
    // "isRegistered", with the fields of docs/page-api.md) and settles it before returning. Refuses an
    // ill-formed field with the decoder's texts, an accelerator that does not read with its text, and a
    // shortcut that is taken with shortcutTaken. "registerAll" holds all or none: when one shortcut
    // fails, those it registered before are let go again. Main thread.
    void handle(bridge::InvokeCall const& call, GlobalShortcutMessage const& message);

    // A press of `accelerator`: delivers kGlobalShortcutEvent, with the shortcut text as it was
    // registered, to the registering handler in the registering window. A shortcut whose window has
    // closed is let go instead. Returns true when a handler was reached. Main thread.
    bool pressed(Accelerator const& accelerator);

    // True when this host holds the keys of `accelerator`.
    bool holds(Accelerator const& accelerator) const;

  private:
    struct Entry {
        Accelerator accelerator;
        std::string text; // as registered
        std::weak_ptr<platform_api::Window> window;
        std::uint64_t handler;
    };

    // "register" (one `shortcut`) or, with `all`, "registerAll" (the `shortcuts` list); settles `call`.
    void registerShortcuts(bridge::InvokeCall const& call, MessageFields const& fields, bool all);
    Result<void> add(platform_api::WindowHandle const& window, std::string const& text, std::uint64_t handler);
    void remove(Accelerator const& accelerator);

    KeyGrabber& m_grabber;
    std::vector<Entry> m_entries;
};

} // namespace host::modules
