// The system-error text.
#include "host/base/system_error_text.h"

#include <system_error>

namespace host {

std::string systemErrorText(int code) {
    // Takes the message from the system's table, then trims it and adds the suffix as the other
    // overload does.
    return systemErrorText(std::system_category().message(code), code);
}

std::string systemErrorText(std::string_view message, int code) {
    // Trims trailing spaces, tabs, CR and LF: "Bad file\r\n" with 9 gives "Bad file (os error 9)".
    while (!message.empty() &&
           (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' || message.back() == '\t'))
        message.remove_suffix(1);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

} // namespace host
