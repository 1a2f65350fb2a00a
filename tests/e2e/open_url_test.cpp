// The "open_url" command from a real page through the real bridge to GIO's default handler: a handler of
// the test's own, registered for https and mailto under temporary XDG folders, records what it receives.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include "tests/support/percent_encoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace host::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, since the
// stream's iterator range is then empty.
std::string readFile(fs::path const& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so nested paths such as
// data/applications/kelsor-test-handler.desktop can be written in one call.
void writeFile(fs::path const& path, std::string const& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One answer the page reported: "open_url <index> resolved|rejected <JSON value>".
struct Answer {
    // The position the page gave the call, used to check that answers come back in the order the
    // calls were made.
    int index;
    std::string kind;
    nlohmann::json value;
};

// Each test gets its own temporary XDG tree in which GIO's default handler for https and mailto is
// a recording script, and each test starts a host that sees only that tree.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDisplay::open())
            HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
        // The handler writes each address it is started with into a file of its own, byte for byte.
        fs::path const handler = m_folder.path() / "record-address";
        // printf '%s' writes the address with no trailing newline and no escape processing. Each
        // run writes to a file named after its own shell's process id ($$), so two launches never
        // overwrite each other.
        writeFile(handler, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + receivedFolder().string() + "/$$\"\n");
        // The desktop entry's Exec line runs the script directly, so it must be executable.
        fs::permissions(handler, fs::perms::owner_all);
        fs::create_directories(receivedFolder());
        // %u hands the one address to the script as its first argument, $1.
        writeFile(dataHome() / "applications" / "kelsor-test-handler.desktop",
                  "[Desktop Entry]\nType=Application\nName=Address recorder\nExec=" + handler.string() +
                      " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n");
        // mimeapps.list in XDG_CONFIG_HOME makes the test's desktop entry the default for both
        // schemes.
        writeFile(m_folder.path() / "config" / "mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=kelsor-test-handler.desktop\n"
                  "x-scheme-handler/mailto=kelsor-test-handler.desktop\n");
        // An empty folder given as XDG_DATA_DIRS keeps desktop entries from system data folders
        // out of GIO's lookup.
        fs::create_directories(m_folder.path() / "system-data");
    }

    fs::path dataHome() const { return m_folder.path() / "data"; }
    fs::path receivedFolder() const { return m_folder.path() / "received"; }

    // Every address the handler received, in no particular order.
    std::multiset<std::string> received() const {
        std::multiset<std::string> addresses;
        for (auto const& entry : fs::directory_iterator(receivedFolder()))
            addresses.insert(readFile(entry.path()));
        return addresses;
    }

    // Opens the test page with `addresses`, waits for all answers and returns them in the order given.
    std::vector<Answer> callOpenUrl(std::vector<std::string> const& addresses, bool together = false) {
        // Each address becomes one url parameter with a trailing '&'. For example, two addresses
        // give "open_url.html?url=A&url=B&", and together adds "together=1".
        std::string page = "open_url.html?";
        for (auto const& address : addresses)
            page += "url=" + host::testing::encodeComponent(address) + "&";
        if (together)
            page += "together=1";
        m_host = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"host-page", page},
                                    {{"XDG_DATA_HOME", dataHome().string()},
                                     {"XDG_CONFIG_HOME", (m_folder.path() / "config").string()},
                                     {"XDG_DATA_DIRS", (m_folder.path() / "system-data").string()},
                                     {"XDG_CACHE_HOME", (m_folder.path() / "cache").string()}});
        // EXPECT rather than ASSERT, because the function returns a value; a failed start returns
        // no answers, so the caller's size assertion fails.
        EXPECT_TRUE(m_host);
        std::vector<Answer> answers;
        if (!m_host)
            return answers;
        // Each pass waits for a line that raises the answer count above the count from the
        // previous pass, then recollects every answer from the full output. A timeout ends the
        // loop with a failure instead of waiting forever.
        while (answers.size() < addresses.size()) {
            std::size_t const seen = answers.size();
            auto line = m_host->waitForLine([seen, this](std::string const& text) {
                return text.rfind("page open_url ", 0) == 0 && countAnswers() > seen;
            });
            if (!line) {
                ADD_FAILURE() << "the page reported " << seen << " of " << addresses.size() << " answers";
                break;
            }
            answers = collectAnswers();
        }
        return answers;
    }

    std::vector<Answer> collectAnswers() const {
        std::vector<Answer> answers;
        for (auto const& line : m_host->outputLines()) {
            if (line.rfind("page open_url ", 0) != 0)
                continue;
            // 14 is the length of "page open_url ". For example, "page open_url 1 rejected \"x\""
            // gives index 1, kind "rejected" and the JSON string "x". Because parsing is called
            // without exceptions, malformed JSON gives a discarded value instead of throwing.
            std::string const rest = line.substr(14);
            auto const firstBlank = rest.find(' ');
            auto const secondBlank = rest.find(' ', firstBlank + 1);
            answers.push_back(Answer{std::stoi(rest.substr(0, firstBlank)),
                                     rest.substr(firstBlank + 1, secondBlank - firstBlank - 1),
                                     nlohmann::json::parse(rest.substr(secondBlank + 1), nullptr, false)});
        }
        return answers;
    }
    std::size_t countAnswers() const { return collectAnswers().size(); }

    // The trace lines the command wrote to standard output.
    std::vector<std::string> traceLines() const {
        std::vector<std::string> lines;
        for (auto const& line : m_host->outputLines()) {
            if (line.rfind("[KelsorHost] ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    TemporaryFolder m_folder;
    std::unique_ptr<HostProcess> m_host;
};

TEST_F(OpenUrlTest, AnAdmittedAddressReachesTheHandlerByteForByteAndResolvesWithNull) {
    // Spaces, quotes, $(...), backticks and a pipe would change if any shell expanded the address.
    // The handler receiving it unchanged shows that it was passed as a single argument.
    std::string const address = "https://example.org/a b?q=\"quoted\"&s='single';$(id)`id`|x";
    auto const answers = callOpenUrl({address});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, "resolved");
    EXPECT_TRUE(answers[0].value.is_null()) << answers[0].value.dump();
    // The promise can resolve before the handler process has written its file, so the test polls
    // for the file.
    ASSERT_TRUE(HostProcess::waitUntil([&] { return !received().empty(); })) << "the handler was never started";
    EXPECT_EQ(received(), (std::multiset<std::string>{address}));
    // The command's trace is exactly four lines, starting with a rule of 42 '=' characters.
    EXPECT_EQ(traceLines(), (std::vector<std::string>{
                                "[KelsorHost] " + std::string(42, '='),
                                "[KelsorHost] open_url command called",
                                "[KelsorHost] URL: " + address,
                                "[KelsorHost] SUCCESS: g_app_info_launch_default_for_uri() completed",
                            }));
}

TEST_F(OpenUrlTest, RefusedAndUnhandledAddressesRejectWithTheirReason) {
    // ftp and the upper-case HTTPS are refused before any launch, while tel passes the check but
    // has no registered handler.
    auto const answers = callOpenUrl({"ftp://files.example.org/", "tel:0123456789", "HTTPS://example.org"});
    ASSERT_EQ(answers.size(), 3u);
    for (auto const& answer : answers) {
        SCOPED_TRACE(answer.index);
        EXPECT_EQ(answer.kind, "rejected");
        ASSERT_TRUE(answer.value.is_string());
        EXPECT_EQ(answer.value.get<std::string>().rfind("Failed to open browser: ", 0), 0u);
    }
    // No handler is registered for tel: the reason is GIO's own message with its code.
    std::string const unhandled = answers[1].value.get<std::string>();
    EXPECT_NE(unhandled.find(" (os error "), std::string::npos) << unhandled;
    EXPECT_EQ(unhandled.back(), ')');
    EXPECT_EQ(answers[0].value, answers[2].value) << "both are refused by the shell-open pattern";
    EXPECT_TRUE(received().empty()) << "a refused address never reaches a handler";
    auto const trace = traceLines();
    // Twelve lines means four per address. The fourth line, which in the admitted case is the
    // SUCCESS line, must here be the launch error.
    ASSERT_EQ(trace.size(), 12u);
    EXPECT_EQ(trace[3].rfind("[KelsorHost] ERROR: g_app_info_launch_default_for_uri() failed: ", 0), 0u);
}

TEST_F(OpenUrlTest, TwoQuickCallsAreAnsweredInOrder) {
    auto const answers = callOpenUrl({"https://first.example.org/", "mailto:second@example.org"}, true);
    ASSERT_EQ(answers.size(), 2u);
    // The answers are taken in output order, so indices 0 then 1 show that the replies arrived in
    // the order of the calls.
    EXPECT_EQ(answers[0].index, 0);
    EXPECT_EQ(answers[1].index, 1);
    EXPECT_EQ(answers[0].kind, "resolved");
    EXPECT_EQ(answers[1].kind, "resolved");
    // The two handler processes can finish in either order, so the result is compared as a
    // multiset.
    ASSERT_TRUE(HostProcess::waitUntil([&] { return received().size() == 2; }));
    EXPECT_EQ(received(), (std::multiset<std::string>{"https://first.example.org/", "mailto:second@example.org"}));
}

} // namespace
} // namespace host::testing
