/*
 * Tests parseAccelerator and the canonical text of the shortcut it returns. The parser splits on
 * "+", folds letter case and aliases, counts each modifier once and needs exactly one key.
 * canonicalText prints the modifiers in a fixed order before the key. Refusals are InvalidInput,
 * quote the shortcut and, where one part is to blame, name that part.
 */
#include "host/modules/accelerator.h"

#include <gtest/gtest.h>

#include <string>

namespace host::modules {
namespace {

struct ReadCase {
    char const* name;
    char const* text;
    char const* canonical; // nullptr: refused
    // Left empty for accepted cases.
    char const* refusal = "";
};

// Modifiers print as Control, Alt, Shift, Super whatever their input order. F1 to F24 are keys,
// but F0, F25 and F01 are not. "+" cannot be the key because it separates parts, so "Plus" is used
// instead. Blanks stay part of a name, so "Ctrl " is an unknown modifier.
constexpr ReadCase kReadCases[] = {
    {"the documented example", "CommandOrControl+Shift+K", "Control+Shift+K"},
    {"short spellings", "CmdOrCtrl+Alt+1", "Control+Alt+1"},
    {"any letter case", "shift+ctrl+k", "Control+Shift+K"},
    {"modifiers in any order are one shortcut", "Super+Shift+Alt+Control+F12", "Control+Alt+Shift+Super+F12"},
    {"a repeated modifier counts once", "Ctrl+Control+A", "Control+A"},
    {"Super aliases", "Cmd+Meta+Command+Space", "Super+Space"},
    {"Option is Alt", "Option+Tab", "Alt+Tab"},
    {"a key alone", "F5", "F5"},
    {"the last function key", "F24", "F24"},
    {"key names", "Alt+PageDown", "Alt+PageDown"},
    {"Return is Enter", "Ctrl+Return", "Control+Enter"},
    {"Esc is Escape", "Esc", "Escape"},
    {"arrow names", "Ctrl+ArrowUp", "Control+Up"},
    {"a punctuation character", "Ctrl+-", "Control+Minus"},
    {"Plus by name", "Ctrl+Plus", "Control+Plus"},
    {"empty", "", nullptr, "invalid shortcut ``: expected modifiers and one key joined with `+`"},
    {"modifiers without a key", "Ctrl+Shift", nullptr,
     "invalid shortcut `Ctrl+Shift`: expected modifiers and one key joined with `+`"},
    {"a trailing separator", "Ctrl+", nullptr,
     "invalid shortcut `Ctrl+`: expected modifiers and one key joined with `+`"},
    {"a plus sign as the key", "Ctrl++", nullptr,
     "invalid shortcut `Ctrl++`: expected modifiers and one key joined with `+`"},
    {"two keys", "K+L", nullptr, "invalid shortcut `K+L`: expected modifiers and one key joined with `+`"},
    {"an unknown key", "Ctrl+Foo", nullptr, "invalid shortcut `Ctrl+Foo`: unknown key `Foo`"},
    {"an unknown modifier", "Hyper+K", nullptr, "invalid shortcut `Hyper+K`: unknown modifier `Hyper`"},
    {"past the last function key", "F25", nullptr, "invalid shortcut `F25`: unknown key `F25`"},
    {"a function key with a leading zero", "F01", nullptr, "invalid shortcut `F01`: unknown key `F01`"},
    {"F0", "F0", nullptr, "invalid shortcut `F0`: unknown key `F0`"},
    {"spaces are not trimmed", "Ctrl + K", nullptr, "invalid shortcut `Ctrl + K`: unknown modifier `Ctrl `"},
    {"a non-ASCII letter", "Ctrl+\xC3\xA9", nullptr, "invalid shortcut `Ctrl+\xC3\xA9`: unknown key `\xC3\xA9`"},
};

TEST(Accelerator, ReadsModifiersAndOneKey) {
    for (ReadCase const& c : kReadCases) {
        SCOPED_TRACE(c.name);
        auto const read = parseAccelerator(c.text);
        if (c.canonical) {
            // An unexpected refusal prints the parser's text.
            ASSERT_TRUE(read) << read.error().text;
            EXPECT_EQ(read->canonicalText(), c.canonical);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, c.refusal);
            EXPECT_EQ(read.error().kind, ErrorKind::InvalidInput);
        }
    }
}

// Equality compares the parsed modifiers and key, so two spellings of one shortcut are equal,
// while a changed modifier makes them differ.
TEST(Accelerator, SpellingsOfTheSameKeysAreEqual) {
    EXPECT_EQ(*parseAccelerator("CommandOrControl+Shift+K"), *parseAccelerator("shift+ctrl+k"));
    EXPECT_NE(*parseAccelerator("Ctrl+K"), *parseAccelerator("Ctrl+Shift+K"));
    EXPECT_NE(*parseAccelerator("Ctrl+K"), *parseAccelerator("Super+K"));
}

} // namespace
} // namespace host::modules
