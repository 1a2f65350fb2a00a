// Global-shortcut accelerators: the text a page registers ("CommandOrControl+Shift+K") read into a set
// of modifiers and one key, so that two spellings of the same keys ("Ctrl+Shift+K", "shift+ctrl+k")
// are the same shortcut.
//
//     auto accelerator = parseAccelerator("CommandOrControl+Shift+K");
//     if (!accelerator) return reject(accelerator.error().text);
//     accelerator->canonicalText();  // "Control+Shift+K"
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host::modules {

// Modifier bits; an accelerator holds any combination.
enum class Modifier : std::uint8_t {
    Control = 1,
    Alt = 2,
    Shift = 4,
    Super = 8,
};

struct Accelerator {
    std::uint8_t modifiers = 0; // Modifier bits
    // The key's canonical name: "A"–"Z", "0"–"9", "F1"–"F24", or one of the key names of
    // parseAccelerator ("Space", "PageUp", "Minus", …).
    std::string key;

    bool has(Modifier modifier) const { return (modifiers & static_cast<std::uint8_t>(modifier)) != 0; }

    // The modifiers in the order Control, Alt, Shift, Super, then the key, joined with "+".
    std::string canonicalText() const;

    friend bool operator==(Accelerator const&, Accelerator const&) = default;
};

// Refusals of shortcut texts; each is followed by the shortcut between grave accents and a reason.
inline constexpr std::string_view kInvalidShortcutPrefix = "invalid shortcut ";

// Reads an accelerator: parts joined with "+", any number of modifiers, then exactly one key, the last
// part. Parts are matched without regard to letter case. Modifiers: "CommandOrControl", "CmdOrCtrl",
// "Control", "Ctrl" (Control); "Alt", "Option" (Alt); "Shift"; "Super", "Command", "Cmd", "Meta"
// (Super). Keys: a letter, a digit, "F1" to "F24", "Space", "Enter" or "Return", "Tab", "Escape" or
// "Esc", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left",
// "Right", "Plus", "Minus", "Equal", "Comma", "Period", "Slash", "Backslash", "Semicolon", "Quote",
// "Backquote", "BracketLeft", "BracketRight", and the characters - = , . / \ ; ' ` [ ] for those.
// Refuses (InvalidInput) an empty part, a text without a key, a key before the last part and an unknown
// name: "invalid shortcut `Ctrl+Foo`: unknown key `Foo`".
Result<Accelerator> parseAccelerator(std::string_view text);

} // namespace host::modules
