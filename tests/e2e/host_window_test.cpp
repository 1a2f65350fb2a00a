// The host executable's window as the X server reports it, its profile folder and how it ends.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace host::testing {
namespace {

// The profile folder's name under the data folder; the tests below look for it directly inside
// whatever XDG_DATA_HOME they pass, both to find it after a start and to block its place with a
// file.
constexpr char kProfileFolderName[] = "one.quellmark.varnokel.kelsor";

// Every test gets its own X connection and its own temporary folder, so the data and cache folders
// of one started host never reach another test.
class HostWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The display is opened before any host starts so every test can query windows through
        // m_display; without one the test reports the missing X server through
        // HOST_NEEDED_BUT_MISSING.
        m_display = XDisplay::open();
        if (!m_display)
            HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
    }

    std::unique_ptr<HostProcess> startHost(std::filesystem::path const& dataHome) {
        // The host runs with no arguments, its data folder set to `dataHome` and its cache always
        // under the fixture's folder, so only the data folder varies between tests. A failed start
        // is only a non-fatal EXPECT here and returns the empty pointer, so each caller still
        // needs its own ASSERT_TRUE.
        auto process = HostProcess::start(
            HOST_EXECUTABLE, {},
            {{"XDG_DATA_HOME", dataHome.string()}, {"XDG_CACHE_HOME", (m_folder.path() / "cache").string()}});
        EXPECT_TRUE(process) << "cannot start " << HOST_EXECUTABLE;
        return process;
    }

    // The process's one mapped window once it has appeared, or 0.
    XWindowId waitForWindow(HostProcess& process) {
        XWindowId found = 0;
        HostProcess::waitUntil([&] {
            auto const windows = m_display->mappedWindowsOf(process.pid());
            found = windows.empty() ? 0 : windows.front();
            // Checking for exit with a zero wait ends the poll as soon as a host that died at
            // start is gone, and 0 comes back. When several windows are mapped only the first is
            // kept; the tests count them themselves.
            return found != 0 || process.waitForExit(std::chrono::milliseconds(0)).has_value();
        });
        return found;
    }

    std::unique_ptr<XDisplay> m_display;
    TemporaryFolder m_folder;
};

TEST_F(HostWindowTest, OpensOneCentredWindowLabelledMain) {
    auto host = startHost(m_folder.path() / "data");
    ASSERT_TRUE(host);
    XWindowId const window = waitForWindow(*host);
    ASSERT_NE(window, 0u) << "no window appeared";

    auto const windows = m_display->mappedWindowsOf(host->pid());
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(m_display->textProperty(window, "WM_WINDOW_ROLE"), "main");
    EXPECT_EQ(m_display->textProperty(window, "_NET_WM_NAME"), "Varnokel Kelsor");

    XGeometry const client = m_display->geometry(window);
    EXPECT_EQ(client.width, 1280);
    EXPECT_EQ(client.height, 800);
    XGeometry const screen = m_display->screen();
    // The client area must be centred within one pixel, e.g. on a 1920x1080 screen x is (1920 -
    // 1280) / 2 = 320 and y is (1080 - 800) / 2 = 140.
    EXPECT_NEAR(client.x, (screen.width - client.width) / 2, 1);
    EXPECT_NEAR(client.y, (screen.height - client.height) / 2, 1);

    XSizeHints const hints = m_display->sizeHints(window);
    EXPECT_EQ(hints.minimum, (std::pair{800, 600}));
    EXPECT_FALSE(hints.maximum) << "the window must have no upper size limit";
}

TEST_F(HostWindowTest, ClosingMainEndsWithExitCodeZero) {
    auto host = startHost(m_folder.path() / "data");
    ASSERT_TRUE(host);
    XWindowId const window = waitForWindow(*host);
    ASSERT_NE(window, 0u);

    // The close request comes from the X side, not from the page; afterwards the host must end
    // with code 0 and have written no error lines of its own.
    m_display->requestClose(window);
    EXPECT_EQ(host->waitForExit(), 0);
    EXPECT_EQ(host->ownErrorLines(), std::vector<std::string>{});
}

TEST_F(HostWindowTest, CreatesTheProfileFolderWithItsMissingParents) {
    // Three missing levels below the temporary folder, so the host has to create every parent and
    // not just the last folder.
    std::filesystem::path const dataHome = m_folder.path() / "not" / "yet" / "there";
    auto host = startHost(dataHome);
    ASSERT_TRUE(host);
    // Waiting for the window first means the host got past start-up before the folder is looked
    // for.
    ASSERT_NE(waitForWindow(*host), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dataHome / kProfileFolderName));
}

// The data folder or the profile folder's own place is taken by a file, so the folder cannot be made.
TEST_F(HostWindowTest, ProfileFolderThatCannotBeCreatedEndsTheStart) {
    struct Case {
        char const* name;
        std::filesystem::path fileInTheWay;
        std::filesystem::path dataHome;
    };
    // In the first case the data folder's own path is a file, so not even the parent can be made;
    // in the second the data folder is a real folder but the profile folder's path is a file. Both
    // must give the same report, naming the profile folder under c.dataHome.
    Case const cases[] = {
        {"data folder is a file", m_folder.path() / "file", m_folder.path() / "file"},
        {"profile folder is a file", m_folder.path() / "home" / kProfileFolderName, m_folder.path() / "home"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // For the first case this creates only the temporary folder itself, which already exists;
        // for the second it makes "home" so the blocking file can be written inside it.
        std::filesystem::create_directories(c.fileInTheWay.parent_path());
        std::ofstream(c.fileInTheWay) << "not a folder";
        auto host = startHost(c.dataHome);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->waitForExit(), 101);
        auto const lines = host->ownErrorLines();
        ASSERT_EQ(lines.size(), 1u);
        std::string const expected = "thread 'main' failed at src\\main:41:10: error while running the application: "
                                     "web view of window `main` could not be created: cannot create the profile "
                                     "folder " +
                                     (c.dataHome / kProfileFolderName).string() + ": Not a directory (os error 20)";
        EXPECT_EQ(lines.front(), expected);
        // A failed start must not leave a window behind.
        EXPECT_TRUE(m_display->mappedWindowsOf(host->pid()).empty());
    }
}

} // namespace
} // namespace host::testing
