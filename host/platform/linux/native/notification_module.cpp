// Notifications over GDBus. Every step is asynchronous; each call's state travels from one bus answer to
// the next and settles the call exactly once, on the main thread that made the bus calls.
#include "host/platform/linux/native/notification_module.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/notification_request.h"
#include "host/platform/linux/gobject_ptr.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace host::gtk {

namespace {

using bridge::Outcome;

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kNotificationPath[] = "/org/freedesktop/Notifications";

using Question = modules::NotificationOperation;

// Owned by exactly one holder at a time. Each GIO callback wraps the raw pointer back into a
// unique_ptr, then either settles the call, so the object is freed when the callback returns, or
// releases it into the next bus call.
struct PendingNotification {
    Question question;
    bridge::InvokeCall call;
    modules::NotificationRequest request;
    std::string applicationName;
    // Kept so every later step reuses the one connection and holds it alive until the last answer
    // arrives.
    GObjectPtr<GDBusConnection> connection; // once the bus is reached

    PendingNotification(Question asked, bridge::InvokeCall invokeCall) : question(asked), call(std::move(invokeCall)) {}
    PendingNotification(PendingNotification const&) = delete;
    PendingNotification& operator=(PendingNotification const&) = delete;

    // The boolean question gets the bool itself; RequestPermission gets a word. For example,
    // reachable false on RequestPermission settles with "denied".
    void answerPermission(bool reachable) {
        if (question == Question::IsPermissionGranted)
            bridge::settle(call, Outcome::resolved(reachable));
        else
            bridge::settle(call, Outcome::resolved(reachable ? "granted" : "denied"));
    }

    // An unreachable bus or service is an error only for a notification; for the permission
    // questions it simply counts as not granted.
    void fail(std::string_view reason) {
        if (question == Question::Notify)
            bridge::settle(call, Outcome::rejected(std::string(kNotificationFailurePrefix) + std::string(reason)));
        else
            answerPermission(false);
    }
};

using PendingPointer = std::unique_ptr<PendingNotification>;

// The session bus is running when its address is given, or when the per-user bus socket exists. Without
// either, asking GIO for the bus would start one just to learn that nobody listens on it.
bool sessionBusRuns() {
    // An empty address counts as absent.
    char const* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    char const* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    std::error_code error;
    // The error_code overload turns a missing directory or unreadable path into false instead of
    // an exception. With XDG_RUNTIME_DIR=/run/user/N, the path checked is /run/user/N/bus.
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

void onNotifyAnswered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    PendingPointer pending(static_cast<PendingNotification*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Any bus error rejects the notification through fail.
    if (!reply)
        return pending->fail(errorText(error, "the notification service did not answer"));
    // The service's notification id in the "(u)" reply is not used; the call resolves with null.
    bridge::settle(pending->call, Outcome::resolved(nullptr));
}

void onActivatableNames(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    PendingPointer pending(static_cast<PendingNotification*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A failed listing counts as no reachable service.
    if (!reply)
        return pending->answerPermission(false);
    bool found = false;
    g_autoptr(GVariantIter) names = nullptr;
    g_variant_get(reply, "(as)", &names);
    char const* name = nullptr;
    // "&s" borrows each name from the reply without copying it. The loop stops at the first match.
    while (!found && g_variant_iter_next(names, "&s", &name))
        found = g_strcmp0(name, kNotificationService) == 0;
    pending->answerPermission(found);
}

void onNameOwned(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    PendingPointer pending(static_cast<PendingNotification*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A failed ownership query counts as unreachable rather than as an error.
    if (!reply)
        return pending->answerPermission(false);
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    // A running owner settles the question at once, with no further call.
    if (owned)
        return pending->answerPermission(true);
    // Not running now, but the bus may start it on the first notification.
    GDBusConnection* connection = pending->connection.get();
    // Ownership passes to the next call; onActivatableNames takes it back.
    g_dbus_connection_call(connection, kBusName, kBusPath, kBusName, "ListActivatableNames", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onActivatableNames,
                           pending.release());
}

void onBusReached(GObject*, GAsyncResult* result, gpointer data) noexcept {
    PendingPointer pending(static_cast<PendingNotification*>(data));
    g_autoptr(GError) error = nullptr;
    // adopt takes over the returned reference, and null means the bus was not reached.
    pending->connection = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, &error));
    if (!pending->connection)
        return pending->fail(errorText(error, "the session bus cannot be reached"));
    GDBusConnection* connection = pending->connection.get();
    // Permission questions go first to NameHasOwner, then to ListActivatableNames.
    if (pending->question != Question::Notify) {
        g_dbus_connection_call(connection, kBusName, kBusPath, kBusName, "NameHasOwner",
                               g_variant_new("(s)", kNotificationService), G_VARIANT_TYPE("(b)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onNameOwned, pending.release());
        return;
    }
    modules::NotificationRequest const& request = pending->request;
    GVariantBuilder actions;
    // Both stay empty: no actions are offered and no hints are sent.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Texts that are not UTF-8 cannot travel on the bus; they are shown with replacement characters.
    auto const valid = [](std::string const& text) { return g_utf8_make_valid(text.c_str(), -1); };
    // Each valid() result is a fresh copy that g_autofree releases at scope end; g_variant_new
    // copies the strings first.
    g_autofree char* application = valid(pending->applicationName);
    g_autofree char* icon = valid(request.icon);
    g_autofree char* title = valid(request.title);
    g_autofree char* body = valid(request.body);
    // Floating: the bus call below takes it.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", application, 0u, icon, title, body, &actions, &hints, -1);
    g_dbus_connection_call(connection, kNotificationService, kNotificationPath, kNotificationService, "Notify",
                           parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onNotifyAnswered,
                           pending.release());
}

} // namespace

void NotificationModule::handle(bridge::InvokeCall call, modules::NotificationMessage const& message) {
    // Made before the switch so every early exit settles through the same object.
    auto pending = std::make_unique<PendingNotification>(message.operation, std::move(call));
    switch (message.operation) {
    case Question::Notify: {
        auto request = modules::decodeNotification(message.message);
        // Ill-formed options are refused with the decoder's text before the bus is touched.
        if (!request)
            return bridge::settle(pending->call, Outcome::rejected(request.error().text));
        pending->request = std::move(*request);
        pending->applicationName = m_applicationName;
        break;
    }
    case Question::RequestPermission:
    case Question::IsPermissionGranted:
        break; // no fields
    }
    // Checked before g_bus_get so that asking never starts a bus. fail turns this into a rejection
    // for Notify and a no for the permission questions.
    if (!sessionBusRuns())
        return pending->fail(kNoSessionBus);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBusReached, pending.release());
}

} // namespace host::gtk
