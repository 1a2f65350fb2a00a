// The Notification module on GTK's D-Bus layer: notifications go to the desktop's notification service
// (org.freedesktop.Notifications on the session bus), and permission means that such a service is
// reachable there.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/native_modules.h"

#include <string>
#include <string_view>

namespace host::gtk {

// The well-known bus name of the desktop's notification service.
inline constexpr char kNotificationService[] = "org.freedesktop.Notifications";

// The failure of "notification", followed by the bus's message.
inline constexpr std::string_view kNotificationFailurePrefix = "failed to show the notification: ";
// There is no session bus to reach without starting one.
inline constexpr std::string_view kNoSessionBus = "no session bus is running";

class NotificationModule {
  public:
    // `applicationName` is the sender's name the service shows beside each notification.
    explicit NotificationModule(std::string applicationName) : m_applicationName(std::move(applicationName)) {}

    // Runs one Notification call and settles it later, from the bus's answer, on the main thread:
    // "notification" with null once the service took it (refusing ill-formed options with the decoder's
    // texts, and failing with kNotificationFailurePrefix and the bus's message); the permission calls
    // with "granted"/"denied" and true/false. A service is reachable when the session bus is running (its
    // address is known; no bus is ever started for the question) and the service's name has an owner or
    // can be started by the bus. Main thread.
    void handle(bridge::InvokeCall call, modules::NotificationMessage const& message);

  private:
    std::string m_applicationName;
};

} // namespace host::gtk
