// Test support: a D-Bus session bus of the test's own (dbus-daemon), and a tiny desktop notification
// service of the test's own on it that records every notification it is sent.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::testing {

class SessionBus {
public:
    // Starts the bus; null with `why` set when dbus-daemon is missing or does not come up.
    static std::unique_ptr<SessionBus> start(std::string& why);
    // Ends the bus, by its id.
    ~SessionBus();

    SessionBus(SessionBus const&) = delete;
    SessionBus& operator=(SessionBus const&) = delete;

    // The address to give as DBUS_SESSION_BUS_ADDRESS.
    std::string const& address() const { return m_address; }

private:
    SessionBus() = default;
    pid_t m_daemon = -1;
    std::string m_address;
};

struct ReceivedNotification {
    std::string applicationName;
    std::string icon;
    std::string summary;
    std::string body;
};

// Owns org.freedesktop.Notifications on a bus, answering from a thread of its own.
class NotificationService {
public:
    // Connects to `address`, owns the name and serves until destroyed; null when it cannot.
    static std::unique_ptr<NotificationService> start(std::string const& address);
    ~NotificationService();

    NotificationService(NotificationService const&) = delete;
    NotificationService& operator=(NotificationService const&) = delete;

    std::vector<ReceivedNotification> received() const;

    // Called from the service's thread.
    void record(ReceivedNotification notification);

private:
    NotificationService() = default;

    struct Loop;
    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<ReceivedNotification> m_received;
};

} // namespace host::testing
