// Opening addresses with GIO's default handlers.
#include "host/platform/linux/gio_opener.h"

#include <gio/gio.h>

#include <memory>

namespace host::gtk {

namespace {

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

} // namespace

std::string const& GioOpener::operationName() const {
    static std::string const kName = "g_app_info_launch_default_for_uri";
    return kName;
}

Result<void> GioOpener::open(std::string const& address) {
    GError* rawError = nullptr;
    gboolean const launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &rawError);
    std::unique_ptr<GError, ErrorDeleter> error(rawError);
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
