// Turning a POSIX locale name into a language tag.
#include "host/app/language_tag.h"

namespace host::app {

std::optional<std::string> languageTagFor(std::string_view posixLocale) {
    // language[_territory][.codeset][@modifier]: the codeset and the modifier name no language.
    std::string_view name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return std::nullopt;
    std::string tag(name);
    for (char& character : tag) {
        if (character == '_')
            character = '-';
    }
    return tag;
}

} // namespace host::app
