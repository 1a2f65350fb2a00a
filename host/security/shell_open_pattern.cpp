// The shell-open pattern on ICU regular expressions.
#include "host/security/shell_open_pattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <string>

namespace host::security {

// Owns the single compiled ICU pattern; every copy of a ShellOpenPattern shares it through
// m_compiled.
struct ShellOpenPattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Result<ShellOpenPattern> ShellOpenPattern::compile() {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::UnicodeString const text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(kPatternText.data(), static_cast<std::int32_t>(kPatternText.size())));
    // The owning pointer is taken at once, so a failed compile frees whatever ICU returned; the
    // status and a null result are both checked below.
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(text, UREGEX_UNIX_LINES, parseError, status));
    if (U_FAILURE(status) || !pattern) {
        return makeError(ErrorKind::InvalidInput, std::string("the shell-open pattern does not compile: ") +
                                                      u_errorName(status) + " at offset " +
                                                      std::to_string(parseError.offset));
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = std::move(pattern);
    return ShellOpenPattern(std::move(compiled));
}

bool ShellOpenPattern::admits(std::string_view address) const {
    // The size limit keeps the int32 cast below from wrapping on addresses longer than INT32_MAX
    // bytes.
    if (address.find('\0') != std::string_view::npos || address.size() > INT32_MAX)
        return false;
    icu::UnicodeString const input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), static_cast<std::int32_t>(address.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    // An ICU error during the search refuses the address even when a match was reported.
    bool const found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

} // namespace host::security
