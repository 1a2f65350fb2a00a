// Opening addresses with GIO's default handlers.
#include "host/platform/linux/gio_opener.h"

#include <gio/gio.h>

namespace host::gtk {

std::string const& GioOpener::operationName() const {
    static std::string const kName = "g_app_info_launch_default_for_uri";
    return kName;
}

Result<void> GioOpener::open(std::string const& address) {
    g_autoptr(GError) error = nullptr;
    gboolean const launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
    if (launched)
        return {};
    std::string message = error ? error->message : "the default handler could not be started";
    while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '\t'))
        message.pop_back();
    int const code = error ? error->code : 0;
    return makeError(ErrorKind::System, message + " (os error " + std::to_string(code) + ")");
}

} // namespace host::gtk
