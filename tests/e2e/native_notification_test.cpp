// The Notification module against a session bus of the test's own: the permission rule and the
// notifications as the notification service receives them.
#include "tests/e2e/support/client_windows.h"
#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/session_bus.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace host::testing {
namespace {

using nlohmann::json;

class NativeNotificationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // No window manager is needed; the desktop only gives the page an X server.
        m_desktop = PrivateDesktop::start(WindowManager::NotRunning, why);
        if (!m_desktop)
            HOST_NEEDED_BUT_MISSING(why);
        // A bus of the test's own, whose address each page gets through its environment.
        m_bus = SessionBus::start(why);
        if (!m_bus)
            HOST_NEEDED_BUT_MISSING(why);
    }

    std::unique_ptr<PageDriver> startPage() {
        auto page = PageDriver::start({{"DBUS_SESSION_BUS_ADDRESS", m_bus->address()}});
        EXPECT_TRUE(page) << "the driver page never became ready";
        return page;
    }

    json value(PageDriver& page, std::string const& script) {
        auto const answer = page.run(script);
        // Fails the test on a missing answer or a rejection. With no answer it returns a null
        // json.
        EXPECT_TRUE(answer && answer->ok) << script << ": " << (answer ? answer->value : json("no answer"));
        return answer ? answer->value : json();
    }

    std::unique_ptr<PrivateDesktop> m_desktop;
    std::unique_ptr<SessionBus> m_bus;
};

TEST_F(NativeNotificationTest, NotificationsReachTheServiceOnTheSessionBus) {
    // The service takes its name before the page starts, because the page asks for permission at
    // the start of its document.
    auto service = NotificationService::start(m_bus->address());
    ASSERT_TRUE(service) << "the test's notification service did not get its name";
    auto page = startPage();
    ASSERT_TRUE(page);

    // The page's Notification asked at the start of its document.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return value(*page, "return Notification.permission") == "granted"; }));
    EXPECT_EQ(value(*page, "return __HOST__.notification.isPermissionGranted()"), true);
    EXPECT_EQ(value(*page, "return Notification.requestPermission()"), "granted");

    // The icon path contains a space. The service receives it as a file URI with the space
    // percent-encoded.
    value(*page, "new Notification('Threat blocked', {body: 'A phishing page was stopped.', "
                 "icon: '/usr/share/icons/shield one.png'}); return null;");
    // A bare string is taken as the title, with empty body and icon, as received[1] shows.
    EXPECT_EQ(value(*page, "return __HOST__.notification.sendNotification('Scan finished')"), nullptr);
    EXPECT_EQ(value(*page, "return __HOST__.notification.sendNotification({title: 'Named', icon: 'dialog-warning'})"),
              nullptr);

    std::vector<ReceivedNotification> received;
    ASSERT_TRUE(HostProcess::waitUntil([&] {
        received = service->received();
        // Three notifications: the Notification object and the two sendNotification calls, checked
        // in that order below.
        return received.size() == 3;
    }));
    EXPECT_EQ(received[0].applicationName, "Varnokel Kelsor");
    EXPECT_EQ(received[0].summary, "Threat blocked");
    EXPECT_EQ(received[0].body, "A phishing page was stopped.");
    EXPECT_EQ(received[0].icon, "file:///usr/share/icons/shield%20one.png");
    EXPECT_EQ(received[1].summary, "Scan finished");
    EXPECT_EQ(received[1].body, "");
    EXPECT_EQ(received[1].icon, "");
    EXPECT_EQ(received[2].icon, "dialog-warning");

    // An object without a title is refused.
    auto const refused = page->run("return __HOST__.notification.sendNotification({body: 'no title'})");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->value, "missing field `title`");
}

TEST_F(NativeNotificationTest, WithoutAServicePermissionIsDenied) {
    auto page = startPage();
    ASSERT_TRUE(page);
    // A bus with no notification service on it gives a denied permission.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return value(*page, "return Notification.permission") == "denied"; }));
    EXPECT_EQ(value(*page, "return __HOST__.notification.isPermissionGranted()"), false);
    EXPECT_EQ(value(*page, "return Notification.requestPermission()"), "denied");
    auto const failed = page->run("return __HOST__.notification.sendNotification('Nobody listens')");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    // Only the prefix is checked, with rfind at position 0; the rest of the message comes from the
    // bus error.
    EXPECT_EQ(failed->value.get<std::string>().rfind("failed to show the notification: ", 0), 0u) << failed->value;

    // Without any bus at all the answer is the same, and no bus is started for the question.
    auto busless = PageDriver::start();
    ASSERT_TRUE(busless);
    EXPECT_EQ(value(*busless, "return __HOST__.notification.isPermissionGranted()"), false);
}

TEST_F(NativeNotificationTest, TheDesktopsNotificationDaemonShowsThem) {
    // Debian's daemon, started on the test's bus and display; it shows each notification as a window.
    pid_t const daemon = fork();
    if (daemon == 0) {
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
        // execl does not search PATH, so the daemon must be at this path. Exit code 127 marks a
        // failed start.
        execl("/usr/lib/notification-daemon/notification-daemon", "notification-daemon", "--replace", nullptr);
        _exit(127);
    }
    // Used on both ways out of the test, so the daemon is reaped even when the test stops for a
    // missing requirement.
    auto const endDaemon = [daemon] {
        kill(daemon, SIGTERM);
        int status = 0;
        waitpid(daemon, &status, 0);
    };
    auto page = startPage();
    ASSERT_TRUE(page);
    // Permission turns true only once the daemon is reachable on the bus. A daemon that never
    // comes up is reported as a missing requirement, not as a failure.
    bool const granted = HostProcess::waitUntil(
        [&] { return value(*page, "return __HOST__.notification.isPermissionGranted()") == true; });
    if (!granted) {
        endDaemon();
        HOST_NEEDED_BUT_MISSING("notification-daemon did not come up on the bus");
    }
    EXPECT_EQ(value(*page, "return __HOST__.notification.sendNotification({title: 'Shown', body: 'by the daemon'})"),
              nullptr);
    // execl keeps the forked child's pid, so the daemon's windows are found by that pid.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return !clientWindowsOf(daemon).empty(); }))
        << "the daemon showed no notification window";
    endDaemon();
}

} // namespace
} // namespace host::testing
