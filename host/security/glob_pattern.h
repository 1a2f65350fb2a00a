// Glob patterns for the path scopes. The dialect, matched against '/'-separated paths:
//
//   *       any run of characters within one path component (possibly empty, leading dots included)
//   ?       exactly one character (a UTF-8 sequence counts as one character)
//   [set]   one character of the set: single characters and ranges such as a-z; [!set] negates it;
//           a ']' right after '[' or '[!' belongs to the set
//   **      as a whole component: zero or more whole components, so "/data/**" admits "/data" itself and
//           every path below it, and "**" alone admits every path
//
// Nothing is ever escaped with a backslash (a backslash is an ordinary character of a Linux file name);
// a wildcard character is taken literally by putting it in a set, as escape() does. "*", "?" and sets
// never cross a separator, and matching is case-sensitive.
//
//     auto pattern = GlobPattern::compile("/home/ada/**");
//     if (pattern && pattern->matches("/home/ada/notes.txt")) admit();
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::security {

class GlobPattern {
  public:
    // Compiles `text`. Refuses (InvalidInput, naming the fault and its offset) a set without its closing
    // ']', an empty set, and "**" that is not a whole path component ("a**", "***").
    static Result<GlobPattern> compile(std::string_view text);

    // A pattern that matches exactly `path`: every wildcard character of it is taken literally.
    static GlobPattern literal(std::string_view path);

    // `text` with '*', '?' and '[' each put into a set of its own, so that compiling the result matches
    // the text literally.
    static std::string escape(std::string_view text);

    // True when the whole of `path` matches.
    bool matches(std::string_view path) const;

    // The text the pattern was compiled from.
    std::string const& text() const { return m_text; }

  private:
    struct Token {
        enum class Kind : std::uint8_t { Character, AnyCharacter, AnyRun, Set };
        Kind kind = Kind::Character;
        bool negated = false;
        std::uint32_t character = 0;                                 // Kind::Character
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges; // Kind::Set, inclusive
    };
    static Token tokenOf(Token::Kind kind) {
        Token token;
        token.kind = kind;
        return token;
    }
    struct Component {
        bool recursive = false;    // "**"
        std::vector<Token> tokens; // otherwise
    };

    GlobPattern(std::string text, std::vector<Component> components)
        : m_text(std::move(text)), m_components(std::move(components)) {}

    static bool matchesComponent(Component const& component, std::vector<std::uint32_t> const& characters);

    std::string m_text;
    std::vector<Component> m_components;
};

} // namespace host::security
