/*
 * Checks how a locale name becomes a language tag: the language and territory are joined by a
 * hyphen, and any codeset after '.' or modifier after '@' is dropped. The C, C.UTF-8, POSIX and
 * empty locales give no tag at all.
 */
#include "host/app/language_tag.h"

#include <gtest/gtest.h>

namespace host::app {
namespace {

TEST(LanguageTag, TakesLanguageAndTerritoryOfTheLocaleName) {
    struct Case {
        char const* name;
        char const* locale;
        std::optional<std::string> tag;
    };
    Case const cases[] = {
        {"language and territory", "de_DE", "de-DE"},
        {"with codeset", "en_US.UTF-8", "en-US"},
        {"with codeset and modifier", "ca_ES.UTF-8@valencia", "ca-ES"},
        {"with modifier only", "sr_RS@latin", "sr-RS"},
        {"language only", "fr", "fr"},
        {"the C locale", "C", std::nullopt},
        {"the C locale with codeset", "C.UTF-8", std::nullopt},
        {"POSIX", "POSIX", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shares one assertion, so the trace puts the case name into any failure
        // message.
        EXPECT_EQ(languageTagFor(c.locale), c.tag);
    }
}

} // namespace
} // namespace host::app
