// Compiling and matching the scopes' glob patterns.
#include "host/security/glob_pattern.h"

#include <cstddef>

namespace host::security {

namespace {

// A byte that is not part of a well-formed UTF-8 sequence becomes a unit of its own above the Unicode
// range, so that it still counts as one character and only ever equals the same byte.
constexpr std::uint32_t kInvalidByteBase = 0x110000;

// Decodes one character at `offset` and advances it. Overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed, so their lead byte is taken as an invalid byte.
std::uint32_t decodeCharacter(std::string_view text, std::size_t& offset) {
    // Bytes are read as unsigned so that the comparisons with 0x80 and the masks below see values
    // from 0 to 255, never negative chars.
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(offset);
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    // An ASCII byte is a character of its own and needs no further checks.
    if (lead < 0x80) {
        ++offset;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte's high bits give the length and the bits it contributes; `minimum` is the
        // smallest value that length may encode, so C0 80 (value 0, below 0x80) is overlong and
        // refused.
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    // A continuation byte (10xxxxxx) as lead, or a sequence cut short by the end of the text,
    // leaves `wellFormed` false, so no byte past the text is read. For "é" (C3 A9) the value is
    // (0x03 << 6) | 0x29 = 0xE9.
    bool wellFormed = length != 0 && offset + length <= text.size();
    for (std::size_t i = 1; wellFormed && i < length; ++i) {
        if ((byte(offset + i) & 0xC0) != 0x80)
            wellFormed = false;
        else
            value = (value << 6) | (byte(offset + i) & 0x3F);
    }
    if (!wellFormed || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        // Only the lead byte is consumed, so the bytes after it are decoded afresh: in C0 80 the
        // 0x80 then becomes a second invalid unit.
        ++offset;
        return kInvalidByteBase + lead;
    }
    offset += length;
    return value;
}

std::vector<std::uint32_t> decodeCharacters(std::string_view text) {
    std::vector<std::uint32_t> characters;
    // Each character takes at least one byte, so the byte count bounds the character count.
    characters.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size())
        characters.push_back(decodeCharacter(text, offset));
    return characters;
}

// Splits at every '/'; "/a/b" gives "", "a", "b" and "a/" gives "a", "".
std::vector<std::string_view> splitComponents(std::string_view text) {
    // An empty text yields one empty component, and a text without '/' yields itself.
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (true) {
        std::size_t const slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            components.push_back(text.substr(start));
            return components;
        }
        components.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
}

Error compileError(std::string_view text, std::string_view fault, std::size_t offset) {
    // The offset is a byte offset into the whole pattern text, not into one component.
    return makeError(ErrorKind::InvalidInput, "invalid glob pattern `" + std::string(text) +
                                                  "`: " + std::string(fault) + " at offset " + std::to_string(offset));
}

// The classic two-index wildcard walk: `isRun(p)` marks an element that matches any run (backtracking to
// the latest one), `matchesOne(p, s)` tests one element against one item. It runs in O(n·m).
template <typename IsRun, typename MatchesOne>
bool wildcardMatch(std::size_t patternLength, std::size_t subjectLength, IsRun isRun, MatchesOne matchesOne) {
    // Trace of "a*c" against "abbc": 'a' matches; the run is noted at s=1; 'c' fails on 'b' twice,
    // each time backtracking with the run taking one more item; then 'c' matches at s=3, and p
    // ends at 3, so it matches.
    std::size_t p = 0;
    std::size_t s = 0;
    // Only the latest run is remembered; an earlier one never needs to take more, because the
    // latest run can absorb anything it would.
    std::size_t runPattern = patternLength; // none yet
    std::size_t runSubject = 0;
    while (s < subjectLength) {
        if (p < patternLength && isRun(p)) {
            runPattern = p++;
            runSubject = s;
        } else if (p < patternLength && matchesOne(p, s)) {
            ++p;
            ++s;
        } else if (runPattern != patternLength) {
            // Backtracking lets the latest run take one more subject item and retries the pattern
            // just after that run.
            p = runPattern + 1;
            s = ++runSubject;
        } else {
            return false;
        }
    }
    // Once the subject is used up, trailing runs match nothing, so "a*" against "a" succeeds.
    while (p < patternLength && isRun(p))
        ++p;
    return p == patternLength;
}

} // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
    std::vector<Component> components;
    // The byte offset of the current component within `text`, for error messages; it grows by each
    // component's length plus its '/'.
    std::size_t componentOffset = 0;
    for (std::string_view const part : splitComponents(text)) {
        Component component;
        std::size_t offset = 0;
        while (offset < part.size()) {
            std::size_t const tokenOffset = componentOffset + offset;
            char const c = part[offset];
            if (c == '*') {
                ++offset;
                component.tokens.push_back(tokenOf(Token::Kind::AnyRun));
            } else if (c == '?') {
                ++offset;
                component.tokens.push_back(tokenOf(Token::Kind::AnyCharacter));
            } else if (c == '[') {
                Token set = tokenOf(Token::Kind::Set);
                ++offset;
                // A '!' only negates right after '['; elsewhere in the set it is a member.
                if (offset < part.size() && part[offset] == '!') {
                    set.negated = true;
                    ++offset;
                }
                // `first` makes a ']' right after '[' or '[!' a member, so "[]a]" is the set of
                // ']' and 'a'.
                bool first = true;
                bool closed = false;
                while (offset < part.size()) {
                    if (part[offset] == ']' && !first) {
                        ++offset;
                        closed = true;
                        break;
                    }
                    first = false;
                    // Members are decoded like other characters, so a multi-byte character is one
                    // member, and a stray byte only matches the same stray byte.
                    std::uint32_t const low = decodeCharacter(part, offset);
                    std::uint32_t high = low;
                    // A '-' between two members makes a range; at the end of the set it is a member.
                    if (offset + 1 < part.size() && part[offset] == '-' && part[offset + 1] != ']') {
                        ++offset;
                        high = decodeCharacter(part, offset);
                        // "[z-a]" is refused at the offset of its '['.
                        if (high < low)
                            return compileError(text, "reversed range in a set", tokenOffset);
                    }
                    set.ranges.emplace_back(low, high);
                }
                // "[]" never closes, since its ']' is taken as a member, so it is refused here.
                if (!closed)
                    return compileError(text, "set without its closing `]`", tokenOffset);
                component.tokens.push_back(std::move(set));
            } else {
                Token character = tokenOf(Token::Kind::Character);
                character.character = decodeCharacter(part, offset);
                component.tokens.push_back(std::move(character));
            }
        }
        auto const isRun = [&](std::size_t i) { return component.tokens[i].kind == Token::Kind::AnyRun; };
        // Exactly two runs form a recursive component, whose tokens are dropped because matches
        // treats it as a run over whole components; any other pair of adjacent runs, as in "a**"
        // or "***", is refused.
        if (component.tokens.size() == 2 && isRun(0) && isRun(1)) {
            component.recursive = true;
            component.tokens.clear();
        } else {
            for (std::size_t i = 1; i < component.tokens.size(); ++i) {
                if (isRun(i - 1) && isRun(i))
                    return compileError(text, "`**` must be a whole path component", componentOffset);
            }
        }
        components.push_back(std::move(component));
        // The +1 accounts for the '/' that splitComponents removed.
        componentOffset += part.size() + 1;
    }
    return GlobPattern(std::string(text), std::move(components));
}

std::string GlobPattern::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char const c : text) {
        // "a*b" becomes "a[*]b"; ']' and '-' need no escaping outside a set, and '/' stays a
        // separator.
        if (c == '*' || c == '?' || c == '[') {
            escaped.push_back('[');
            escaped.push_back(c);
            escaped.push_back(']');
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

GlobPattern GlobPattern::literal(std::string_view path) {
    // An escaped text has no unclosed set and no "**", so it always compiles.
    return std::move(compile(escape(path)).value());
}

bool GlobPattern::matchesComponent(Component const& component, std::vector<std::uint32_t> const& characters) {
    auto const& tokens = component.tokens;
    return wildcardMatch(
        tokens.size(), characters.size(), [&](std::size_t p) { return tokens[p].kind == Token::Kind::AnyRun; },
        [&](std::size_t p, std::size_t s) {
            Token const& token = tokens[p];
            std::uint32_t const character = characters[s];
            switch (token.kind) {
            case Token::Kind::Character:
                return token.character == character;
            case Token::Kind::AnyCharacter:
                return true;
            case Token::Kind::Set: {
                // Example: "[!a-c]" against 'd' finds no range, so inSet is false, which differs
                // from negated, and it matches.
                bool inSet = false;
                for (auto const& [low, high] : token.ranges)
                    inSet = inSet || (character >= low && character <= high);
                return inSet != token.negated;
            }
            case Token::Kind::AnyRun:
                // AnyRun never reaches this test, because wildcardMatch checks isRun first.
                break;
            }
            return false;
        });
}

bool GlobPattern::matches(std::string_view path) const {
    std::vector<std::vector<std::uint32_t>> subject;
    for (std::string_view const part : splitComponents(path))
        subject.push_back(decodeCharacters(part));
    return wildcardMatch(
        m_components.size(), subject.size(), [&](std::size_t p) { return m_components[p].recursive; },
        [&](std::size_t p, std::size_t s) { return matchesComponent(m_components[p], subject[s]); });
}

} // namespace host::security
