// Opening addresses with GIO's default handlers.
#include "host/platform/linux/gio_opener.h"

#include "host/platform/linux/gobject_ptr.h"
#include "host/base/system_error_text.h"

#include <gio/gio.h>

namespace host::gtk {

// A function-local static, so the returned reference stays valid for the whole process.
std::string const& GioOpener::operationName() const {
    static std::string const kName = "g_app_info_launch_default_for_uri";
    return kName;
}

Result<void> GioOpener::open(std::string const& address) {
    g_autoptr(GError) error = nullptr;
    gboolean const launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
    if (launched)
        return {};
    std::string const message = errorText(error, "the default handler could not be started");
    // Without a GError the fallback text is used and the code given is 0.
    return makeError(ErrorKind::System, systemErrorText(message, error ? error->code : 0));
}

} // namespace host::gtk
