// A private session bus and a recording notification service.
#include "tests/e2e/support/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <chrono>
#include <future>

namespace host::testing {

namespace {

// Describes the only object served; the Notify arguments listed here must line up with the format
// string in onMethodCall.
constexpr char kIntrospection[] = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

void onMethodCall(GDBusConnection*, char const*, char const*, char const*, char const* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer data) {
    // `data` is the service pointer given at registration; this runs on the service's own thread.
    auto* service = static_cast<NotificationService*>(data);
    std::string const name = method;
    if (name == "Notify") {
        char const* application = nullptr;
        guint32 replaces = 0;
        char const* icon = nullptr;
        char const* summary = nullptr;
        char const* body = nullptr;
        // The & forms borrow strings from `parameters` without copying, and they stay valid
        // through the record() call that copies them. Passing nullptr skips the actions array, the
        // hints dictionary and the timeout.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &application, &replaces, &icon, &summary, &body, nullptr,
                      nullptr, nullptr);
        service->record({application, icon, summary, body});
        // Every notification is answered with id 1.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    } else if (name == "GetCapabilities") {
        // Announces "body" as the only capability.
        g_dbus_method_invocation_return_value(invocation, g_variant_new_parsed("(@as ['body'],)"));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "kelsor", "1", "1.2"));
    } else {
        // Covers CloseNotification, which has no out arguments, so an empty reply fits its
        // signature.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::start(std::string& why) {
    std::unique_ptr<SessionBus> bus(new SessionBus());
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = "no pipe";
        return nullptr;
    }
    pid_t const pid = fork();
    if (pid == 0) {
        int const null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Only the write end is cleared of close-on-exec, so dbus-daemon can print its address
        // into it and nothing else leaks into the daemon.
        fcntl(ready[1], F_SETFD, 0);
        std::string const fd = "--print-address=" + std::to_string(ready[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(), nullptr);
        _exit(127);
    }
    // Closing the parent's copy makes read return 0 if the daemon exits, which ends the wait
    // early.
    close(ready[1]);
    // Stored before waiting, so a start that fails still ends the daemon when `bus` is destroyed
    // on return.
    bus->m_daemon = pid;
    std::string text;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{ready[0], POLLIN, 0};
        if (poll(&descriptor, 1, 100) <= 0)
            continue;
        char buffer[512];
        ssize_t const count = read(ready[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(ready[0]);
    if (text.find('\n') == std::string::npos) {
        why = "dbus-daemon did not start (is it installed?)";
        return nullptr;
    }
    // The daemon writes its address followed by a newline; only the first line is kept.
    bus->m_address = text.substr(0, text.find('\n'));
    return bus;
}

SessionBus::~SessionBus() {
    // SIGTERM followed by a wait with no time limit; the wait also reaps the child.
    if (m_daemon > 0) {
        kill(m_daemon, SIGTERM);
        int status = 0;
        waitpid(m_daemon, &status, 0);
    }
}

// A main context of its own, rather than the global default one, so the service's D-Bus traffic is
// dispatched only on the service thread.
struct NotificationService::Loop {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    // m_loop is declared before m_thread and destroyed after it, so the service destructor has
    // already joined the thread when this runs.
    ~Loop() {
        if (connection)
            g_object_unref(connection);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

std::unique_ptr<NotificationService> NotificationService::start(std::string const& address) {
    std::unique_ptr<NotificationService> service(new NotificationService());
    service->m_loop = std::make_unique<Loop>();
    // The thread captures `ready` by reference. start() blocks on the future until set_value has
    // run, and the thread does not touch `ready` after that call.
    std::promise<bool> ready;
    auto started = ready.get_future();
    // The raw pointer stays valid for the thread's whole life, because the service destructor, or
    // the failure path below, joins the thread first.
    service->m_thread = std::thread([raw = service.get(), address, &ready] {
        Loop& loop = *raw->m_loop;
        // Method calls are dispatched in the thread-default context of the registration: this thread's.
        g_main_context_push_thread_default(loop.context);
        GError* error = nullptr;
        // These flags make a client connection that authenticates and registers with the bus,
        // which it must do before it can call RequestName.
        loop.connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        bool owned = false;
        if (loop.connection) {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
            // Static, so the table outlives the registration that keeps pointing at it.
            static GDBusInterfaceVTable const vtable{onMethodCall, nullptr, nullptr, {}};
            // interfaces[0] is the node's only interface; `raw` becomes the user data that
            // onMethodCall receives.
            g_dbus_connection_register_object(loop.connection, "/org/freedesktop/Notifications", node->interfaces[0],
                                              &vtable, raw, nullptr, nullptr);
            g_dbus_node_info_unref(node);
            // A blocking call on this thread; a timeout of -1 means the default timeout.
            GVariant* reply = g_dbus_connection_call_sync(
                loop.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned = result == 1; // primary owner
                g_variant_unref(reply);
            }
        }
        if (error)
            g_error_free(error);
        // Ownership is reported before the loop runs, so start() returns as soon as it is known.
        // On failure the thread finishes right after this, and start() joins it.
        ready.set_value(owned);
        if (owned)
            g_main_loop_run(loop.loop);
        g_main_context_pop_thread_default(loop.context);
    });
    if (!started.get()) {
        service->m_thread.join();
        return nullptr;
    }
    return service;
}

NotificationService::~NotificationService() {
    if (m_thread.joinable()) {
        // Quitting makes g_main_loop_run return on the service thread, so the join can finish.
        g_main_loop_quit(m_loop->loop);
        m_thread.join();
    }
}

void NotificationService::record(ReceivedNotification notification) {
    // record() runs on the service thread and received() on the test's thread, so both take the
    // mutex.
    std::lock_guard const lock(m_mutex);
    m_received.push_back(std::move(notification));
}

std::vector<ReceivedNotification> NotificationService::received() const {
    std::lock_guard const lock(m_mutex);
    // Returns a copy, so the caller can keep reading it while more notifications arrive.
    return m_received;
}

} // namespace host::testing
