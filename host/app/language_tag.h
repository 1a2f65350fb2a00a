// The language the web view asks pages for, taken from the user's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::app {

// The language tag of a POSIX locale name: "de_DE.UTF-8@euro" gives "de-DE", "fr" gives "fr". Nothing
// for an empty name, "C", "POSIX" or "C.UTF-8", which name no language.
[[nodiscard]] std::optional<std::string> languageTagFor(std::string_view posixLocale);

} // namespace host::app
