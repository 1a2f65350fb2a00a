// Global key grabs through libkeybinder.
#include "host/platform/linux/native/global_shortcut_module.h"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <array>
#include <memory>
#include <utility>

#include "host/platform/linux/gobject_ptr.h"

namespace host::gtk {

namespace {

using modules::Accelerator;
using modules::Modifier;

// Each grab's own data: the grabber to tell and the keys that were pressed.
struct Binding {
    KeybinderGrabber const* grabber;
    Accelerator accelerator;
};

void onKeyPressed(char const*, void* data) noexcept {
    auto const& binding = *static_cast<Binding const*>(data);
    binding.grabber->pressed(binding.accelerator);
}

// The X key names of the accelerator keys that are not a letter, digit or function key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kKeySymbols = {{
    {"Space", "space"},
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Plus", "plus"},
    {"Minus", "minus"},
    {"Equal", "equal"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"Backslash", "backslash"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"Backquote", "grave"},
    {"BracketLeft", "bracketleft"},
}};

std::string keySymbolName(std::string const& key) {
    if (key == "BracketRight")
        return "bracketright";
    for (auto const& [name, symbol] : kKeySymbols) {
        if (name == key)
            return std::string(symbol);
    }
    // Letters are grabbed by their lower-case key; digits and "F1"… are their own names.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
    return key;
}

bool keyboardHas(std::string const& symbolName) {
    guint const keyval = gdk_keyval_from_name(symbolName.c_str());
    if (keyval == GDK_KEY_VoidSymbol)
        return false;
    g_autofree GdkKeymapKey* keys = nullptr;
    gint count = 0;
    return gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                             &count) &&
           count > 0;
}

} // namespace

std::string keybinderText(Accelerator const& accelerator) {
    std::string text;
    if (accelerator.has(Modifier::Control))
        text += "<Control>";
    if (accelerator.has(Modifier::Alt))
        text += "<Alt>";
    if (accelerator.has(Modifier::Shift))
        text += "<Shift>";
    if (accelerator.has(Modifier::Super))
        text += "<Super>";
    return text + keySymbolName(accelerator.key);
}

KeybinderGrabber::KeybinderGrabber(PressHandler onPress) : m_onPress(std::move(onPress)) {
    // Once per process; the keybinder keeps its own list of bindings.
    static bool const initialised = [] {
        keybinder_init();
        // Match a press by its key and modifiers as pressed, so that Shift+K is the K key with Shift held
        // rather than the upper-case letter that Shift makes of it.
        keybinder_set_use_cooked_accelerators(FALSE);
        return true;
    }();
    (void)initialised;
}

KeybinderGrabber::~KeybinderGrabber() = default;

Result<void> KeybinderGrabber::grab(Accelerator const& accelerator) {
    if (!keybinder_supported())
        return makeError(ErrorKind::InvalidInput, std::string(kNoGlobalShortcuts));
    std::string const symbol = keySymbolName(accelerator.key);
    if (!keyboardHas(symbol))
        return makeError(ErrorKind::InvalidInput, std::string(kNoSuchKeyPrefix) + "`" + accelerator.key + "`");
    std::string const text = keybinderText(accelerator);
    auto binding = std::make_unique<Binding>(Binding{this, accelerator});
    // A failed bind keeps nothing and never calls the notify function, so `binding` stays ours then.
    if (!keybinder_bind_full(text.c_str(), onKeyPressed, binding.get(), destroyHanded<Binding>))
        return makeError(ErrorKind::Refused, std::string(kKeysHeldElsewhere));
    // The keybinder owns it now and destroys it on unbinding.
    binding.release();
    return {};
}

void KeybinderGrabber::ungrab(Accelerator const& accelerator) {
    keybinder_unbind_all(keybinderText(accelerator).c_str());
}

GlobalShortcutModule::GlobalShortcutModule()
    : m_grabber([this](Accelerator const& accelerator) { m_registry.pressed(accelerator); }), m_registry(m_grabber) {}

} // namespace host::gtk
