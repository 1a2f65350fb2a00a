// Reading accelerator texts.
#include "host/modules/accelerator.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace host::modules {

namespace {

// Holds a spelling as written in lower case and the key name that canonicalText prints for it.
struct Name {
    std::string_view text;
    std::string_view canonical;
};

// Several spellings share one modifier, so "cmdorctrl" and "ctrl" set the same flag.
constexpr std::array<std::pair<std::string_view, Modifier>, 11> kModifierNames = {{
    {"commandorcontrol", Modifier::Control},
    {"cmdorctrl", Modifier::Control},
    {"control", Modifier::Control},
    {"ctrl", Modifier::Control},
    {"alt", Modifier::Alt},
    {"option", Modifier::Alt},
    {"shift", Modifier::Shift},
    {"super", Modifier::Super},
    {"command", Modifier::Super},
    {"cmd", Modifier::Super},
    {"meta", Modifier::Super},
}};

// Key names (lower case) and their canonical spelling. Letters, digits and function keys are read
// separately.
constexpr std::array<Name, 44> kKeyNames = {{
    {"space", "Space"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"tab", "Tab"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"plus", "Plus"},
    {"minus", "Minus"},
    {"-", "Minus"},
    {"equal", "Equal"},
    {"=", "Equal"},
    {"comma", "Comma"},
    {",", "Comma"},
    {"period", "Period"},
    {".", "Period"},
    {"slash", "Slash"},
    {"/", "Slash"},
    {"backslash", "Backslash"},
    {"\\", "Backslash"},
    {"semicolon", "Semicolon"},
    {";", "Semicolon"},
    {"quote", "Quote"},
    {"'", "Quote"},
    {"backquote", "Backquote"},
    {"`", "Backquote"},
    {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"},
    {"bracketright", "BracketRight"},
    {"]", "BracketRight"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
}};

// Only ASCII A to Z is folded; other bytes pass unchanged and so never match a name.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// This is a linear search over the eleven spellings; an empty or unknown name finds nothing.
std::optional<Modifier> modifierNamed(std::string_view lower) {
    for (auto const& [name, modifier] : kModifierNames) {
        if (name == lower)
            return modifier;
    }
    return std::nullopt;
}

// Single letters and digits are tried first, then function keys, then the table, so "f" alone is
// the letter F.
std::optional<std::string> keyNamed(std::string_view lower) {
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9')))
        return std::string(1, lower[0] >= 'a' ? static_cast<char>(lower[0] - 'a' + 'A') : lower[0]);
    // "f1" to "f24", without leading zeros.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && lower[1] >= '1' && lower[1] <= '9') {
        int number = lower[1] - '0';
        if (lower.size() == 3) {
            if (lower[2] < '0' || lower[2] > '9')
                return std::nullopt;
            number = number * 10 + (lower[2] - '0');
        }
        // Trace: "f12" gives 1 * 10 + 2 = 12 and "F12"; "f25" gives 25 and is refused; "f0" and
        // "f01" fail the second-character test and find no table entry.
        if (number <= 24)
            return "F" + std::to_string(number);
        return std::nullopt;
    }
    for (Name const& name : kKeyNames) {
        if (name.text == lower)
            return std::string(name.canonical);
    }
    return std::nullopt;
}

// The message puts the whole accelerator text in backquotes after kInvalidShortcutPrefix, then
// adds the reason.
Error refusal(std::string_view text, std::string const& reason) {
    return makeError(ErrorKind::InvalidInput,
                     std::string(kInvalidShortcutPrefix) + "`" + std::string(text) + "`: " + reason);
}

} // namespace

std::string Accelerator::canonicalText() const {
    std::string text;
    constexpr std::array<std::pair<Modifier, std::string_view>, 4> kOrder = {{{Modifier::Control, "Control"},
                                                                              {Modifier::Alt, "Alt"},
                                                                              {Modifier::Shift, "Shift"},
                                                                              {Modifier::Super, "Super"}}};
    // Modifiers are printed in this fixed order whatever order they were written in, so
    // "shift+cmdorctrl+k" gives "Control+Shift+K".
    for (auto const& [modifier, name] : kOrder) {
        if (has(modifier)) {
            text += name;
            text += '+';
        }
    }
    // With no modifiers set, the text is just the key, such as "A".
    return text + key;
}

// Every part but the last must be a modifier and the last must be a key; matching ignores ASCII
// case.
Result<Accelerator> parseAccelerator(std::string_view text) {
    constexpr char kShape[] = "expected modifiers and one key joined with `+`";
    Accelerator accelerator;
    std::size_t start = 0;
    while (true) {
        std::size_t const end = text.find('+', start);
        bool const last = end == std::string_view::npos;
        std::string_view const part = text.substr(start, last ? std::string_view::npos : end - start);
        // An empty text, a leading or trailing '+', or "ctrl++" all yield an empty part, so the
        // plus key must be spelled "plus".
        if (part.empty())
            return refusal(text, kShape);
        std::string const lower = lowerAscii(part);
        if (last) {
            auto key = keyNamed(lower);
            if (!key) {
                // A modifier in key position, as in "ctrl+shift", is a shape fault rather than an
                // unknown key.
                if (modifierNamed(lower))
                    return refusal(text, kShape);
                return refusal(text, "unknown key `" + std::string(part) + "`");
            }
            accelerator.key = std::move(*key);
            return accelerator;
        }
        auto const modifier = modifierNamed(lower);
        if (!modifier) {
            // Likewise, a key before the last part, as in "a+b", is a shape fault.
            if (keyNamed(lower))
                return refusal(text, kShape);
            return refusal(text, "unknown modifier `" + std::string(part) + "`");
        }
        // Flags are ORed in, so a repeated modifier such as "ctrl+control+a" is accepted and
        // counted once.
        accelerator.modifiers |= static_cast<std::uint8_t>(*modifier);
        // This skips the '+' just found; end is never npos here because the last part has already
        // returned above.
        start = end + 1;
    }
}

} // namespace host::modules
