// Parser and printer for semantic versions.
#include "host/config/semantic_version.h"

#include <charconv>

namespace host::config {

namespace {

// Every parse refusal is InvalidInput, with a text that names the fault.
Error versionError(std::string text) { return makeError(ErrorKind::InvalidInput, std::move(text)); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// This returns true for an empty text, but the identifiers it receives are never empty because
// splitIdentifiers refuses those.
bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Reads one of the three version numbers, consuming it from the front of `rest`.
Result<std::uint64_t> readNumber(std::string_view& rest, std::string_view part) {
    // Digits are counted before conversion, so the missing-number and leading-zero checks see the
    // raw text: "01" is refused while "0" passes.
    std::size_t length = 0;
    while (length < rest.size() && isDigit(rest[length]))
        ++length;
    if (length == 0)
        return versionError("unexpected " + std::string(rest.empty() ? "end of input" : "character") +
                            " while parsing " + std::string(part) + " version number");
    if (length > 1 && rest[0] == '0')
        return versionError("invalid leading zero in " + std::string(part) + " version number");
    std::uint64_t value = 0;
    // from_chars reports result_out_of_range past 2^64 - 1, so "18446744073709551616" is refused
    // rather than wrapped.
    auto [end, status] = std::from_chars(rest.data(), rest.data() + length, value);
    if (status != std::errc{})
        return versionError("value of " + std::string(part) + " version number exceeds u64::MAX");
    // On success, end is the first non-digit, so exactly the digits are consumed and rest starts
    // at the separator.
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return value;
}

// Splits a dot-separated identifier list; `kind` names it in error texts.
Result<std::vector<std::string_view>> splitIdentifiers(std::string_view text, std::string_view kind) {
    std::vector<std::string_view> identifiers;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // When there is no further dot, the substring runs to the end, so the last identifier
        // needs no separator.
        std::string_view identifier = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // This catches a leading, doubled or trailing dot: "a..b", ".a" and "a." are all refused,
        // as is an empty list.
        if (identifier.empty())
            return versionError("empty identifier segment in " + std::string(kind));
        for (char c : identifier) {
            if (!isIdentifierCharacter(c))
                return versionError("unexpected character in " + std::string(kind));
        }
        identifiers.push_back(identifier);
        if (dot == std::string_view::npos)
            return identifiers;
        start = dot + 1;
    }
}

} // namespace

// Trace of "1.0.0-rc.1+build.5": the numbers 1, 0 and 0 leave "-rc.1+build.5"; the pre-release
// gives ["rc", 1] and leaves "+build.5"; the build metadata gives ["build", "5"].
Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    if (text.empty())
        return versionError("empty string, expected a semver version");
    SemanticVersion version;
    std::string_view rest = text;

    auto major = readNumber(rest, "major");
    if (!major)
        return major.error();
    // Each of the first two numbers must be followed by a dot, so "1" and "1.0" fail with a
    // message naming the end of input.
    if (rest.empty() || rest[0] != '.')
        return versionError("unexpected " + std::string(rest.empty() ? "end of input" : "character") +
                            " after major version number, expected '.'");
    rest.remove_prefix(1);
    auto minor = readNumber(rest, "minor");
    if (!minor)
        return minor.error();
    if (rest.empty() || rest[0] != '.')
        return versionError("unexpected " + std::string(rest.empty() ? "end of input" : "character") +
                            " after minor version number, expected '.'");
    rest.remove_prefix(1);
    auto patch = readNumber(rest, "patch");
    if (!patch)
        return patch.error();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;

    if (!rest.empty() && rest[0] == '-') {
        rest.remove_prefix(1);
        // The pre-release list ends at the first '+'; when there is none, it takes the rest of the
        // text.
        std::size_t plus = rest.find('+');
        auto identifiers = splitIdentifiers(rest.substr(0, plus), "pre-release identifier");
        if (!identifiers)
            return identifiers.error();
        for (std::string_view identifier : *identifiers) {
            // Numeric identifiers are stored as numbers and checked for leading zeros; mixed ones
            // such as "0a" stay text.
            if (allDigits(identifier)) {
                if (identifier.size() > 1 && identifier[0] == '0')
                    return versionError("invalid leading zero in pre-release identifier");
                std::uint64_t number = 0;
                auto [end, status] = std::from_chars(identifier.data(), identifier.data() + identifier.size(), number);
                if (status != std::errc{})
                    return versionError("value of pre-release identifier exceeds u64::MAX");
                version.preRelease.emplace_back(number);
            } else {
                version.preRelease.emplace_back(std::string(identifier));
            }
        }
        // This leaves rest at the '+' so the build step below sees it, or leaves it empty when
        // there is none.
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus);
    }
    if (!rest.empty() && rest[0] == '+') {
        rest.remove_prefix(1);
        auto identifiers = splitIdentifiers(rest, "build metadata");
        if (!identifiers)
            return identifiers.error();
        // Build identifiers are kept as text with no leading-zero check, so "+001" is accepted.
        for (std::string_view identifier : *identifiers)
            version.build.emplace_back(identifier);
        rest = {};
    }
    // Anything else after the patch number, such as "1.0.0x" or "1.0.0 ", lands here.
    if (!rest.empty())
        return versionError("unexpected character after patch version number");
    return version;
}

// For a version from parse, this reproduces the parsed text, since numbers carry no leading zeros
// and identifiers are copied as read.
std::string SemanticVersion::toString() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < preRelease.size(); ++i) {
        // The first identifier of each list gets its marker and the rest get a dot, so ["alpha",
        // 1] prints "-alpha.1".
        text += i == 0 ? '-' : '.';
        if (auto const* number = std::get_if<std::uint64_t>(&preRelease[i]))
            text += std::to_string(*number);
        else
            text += std::get<std::string>(preRelease[i]);
    }
    for (std::size_t i = 0; i < build.size(); ++i) {
        text += i == 0 ? '+' : '.';
        text += build[i];
    }
    return text;
}

} // namespace host::config
