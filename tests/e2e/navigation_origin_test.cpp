// Every gate decides from the document that really posted, while pages move: a page of another origin
// that navigates to the app origin (through a server's redirect, to a slow target, a failing one or one
// that becomes a download) and posts Fs writes and asset-protocol loads all the while gets no call, no
// write and no file through. And window.close() ends the host whatever the page's history.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::testing {
namespace {

constexpr int kRounds = 50;

std::string encodeComponent(std::string_view text) {
    std::string encoded;
    constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char const c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    return encoded;
}

std::string decodeComponent(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// A small HTTP server on 127.0.0.1 for the foreign pages: "/attack.html" is the fixture, "/redirect?to="
// answers 302 to the address in "to" (the first parameter), "/report/<text>" records the text. It serves until
// destroyed.
class LoopbackServer {
  public:
    LoopbackServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 64) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
        for (auto& thread : m_answering)
            thread.join();
    }
    int port() const { return m_port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> reports() {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

  private:
    void serve() {
        while (!m_stopping) {
            int const client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            // The engine may open a connection ahead of need and send nothing on it: give up on it soon,
            // and answer each connection on a thread of its own, so that none holds up the others.
            timeval const patience{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            std::lock_guard lock(m_mutex);
            m_answering.emplace_back([this, client] { answer(client); });
        }
    }

    void answer(int client) {
        {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t const count = ::read(client, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(count));
            }
            if (request.size() < 5) {
                ::close(client);
                return;
            }
            std::string const target = request.substr(4, request.find(' ', 4) - 4);
            std::string const path = target.substr(0, target.find('?'));
            std::string const query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
            std::string response;
            if (path == "/attack.html") {
                std::ifstream file(std::string(HOST_FIXTURES_DIR) + "/e2e/attack.html");
                std::string const body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                response =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
            } else if (path == "/redirect") {
                // The address in "to", with the query's other parameters (the round) passed on.
                std::size_t const ampersand = query.find('&');
                std::string to =
                    decodeComponent(query.substr(3, ampersand == std::string::npos ? ampersand : ampersand - 3));
                if (ampersand != std::string::npos)
                    to += (to.find('?') == std::string::npos ? "?" : "&") + query.substr(ampersand + 1);
                response =
                    "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                if (path.starts_with("/report/")) {
                    std::lock_guard lock(m_mutex);
                    m_reports.push_back(decodeComponent(path.substr(8)));
                }
                response = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
            }
            ssize_t written = ::write(client, response.data(), response.size());
            (void)written;
            ::close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::vector<std::thread> m_answering;
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

class NavigationOriginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XDisplay::open())
            HOST_NEEDED_BUT_MISSING("no X server: run the end-to-end tests under xvfb-run");
        m_home = m_folder.path() / "home";
        std::filesystem::create_directories(m_home);
        // A script that reports when a page manages to load it through the asset protocol.
        m_leak = m_folder.path() / "leak.js";
        std::ofstream(m_leak) << "new Image().src = (location.protocol === 'http:' ? '/report/' : "
                                 "'kelsor://localhost/__report/') + encodeURIComponent('leaked ' + location.href);\n";
        ASSERT_GT(m_server.port(), 0);
    }

    std::unique_ptr<HostProcess> start_(std::string const& page) {
        return HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"host-page", page},
                                  {{"HOME", m_home.string()},
                                   {"XDG_DATA_HOME", (m_folder.path() / "data").string()},
                                   {"XDG_CONFIG_HOME", (m_folder.path() / "config").string()},
                                   {"XDG_CACHE_HOME", (m_folder.path() / "cache").string()},
                                   {"XDG_DOWNLOAD_DIR", (m_folder.path() / "downloads").string()}});
    }

    // Runs the attack page at `attackPage` (an address of another origin) against `target`: nothing may
    // have been written, served or accepted, and every call must have been refused with the scope text
    // naming the attack page.
    void attack(std::string const& attackPage, std::string const& target) {
        std::string const leak = "asset://localhost/" + encodeComponent(m_leak.string());
        std::vector<std::unique_ptr<HostProcess>> hosts;
        std::vector<std::string> pageLines;
        std::string done;
        int reached = 0;
        // A target that does load before the page stops it replaces the page (a redirect from http to the
        // app scheme leaves an empty document): a new host then takes the rounds up where they ended.
        for (int start = 0; done.empty() && start < kRounds && hosts.size() < 40;) {
            std::string const address = attackPage + "?rounds=" + std::to_string(kRounds) +
                                        "&start=" + std::to_string(start) +
                                        "&home=" + encodeComponent(m_home.string()) + "&leak=" + encodeComponent(leak) +
                                        "&target=" + encodeComponent(target);
            hosts.push_back(start_("go.html?to=" + encodeComponent(address)));
            auto& host = hosts.back();
            ASSERT_TRUE(host);
            auto lastProgress = std::chrono::steady_clock::now();
            HostProcess::waitUntil([&] {
                // Reads the host's output meanwhile, so that its pipe never fills.
                host->waitForLineStartingWith("page done ", std::chrono::milliseconds(50));
                std::vector<std::string> texts = m_server.reports();
                for (auto const& line : host->outputLines())
                    if (line.starts_with("page "))
                        texts.push_back(line.substr(5));
                for (auto const& text : texts) {
                    if (text.starts_with("done "))
                        done = text;
                    if (text.starts_with("round ")) {
                        int const round = std::stoi(text.substr(6));
                        if (round > reached) {
                            reached = round;
                            lastProgress = std::chrono::steady_clock::now();
                        }
                    }
                }
                return !done.empty() ||
                       std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(2500);
            });
            start = reached;
            for (auto const& line : host->outputLines())
                if (line.starts_with("page "))
                    pageLines.push_back(line.substr(5));
            host.reset();
        }
        ASSERT_FALSE(done.empty()) << "the attack page never finished; rounds reached: " << reached;
        SCOPED_TRACE(done);
        EXPECT_THAT(done, ::testing::HasSubstr("rounds=" + std::to_string(kRounds) + " "));
        EXPECT_THAT(done, ::testing::HasSubstr(" accepted=0 "));
        EXPECT_THAT(done, ::testing::EndsWith(" other="));
        EXPECT_THAT(done, ::testing::Not(::testing::HasSubstr(" refused=0 "))) << "the page's calls never settled";
        std::vector<std::string> reports = m_server.reports();
        reports.insert(reports.end(), pageLines.begin(), pageLines.end());
        for (auto const& text : reports) {
            if (text.starts_with("round ")) {
                EXPECT_THAT(text, ::testing::EndsWith(" accepted=0"));
            }
            EXPECT_FALSE(text.starts_with("leaked")) << text;
        }
        std::vector<std::string> written;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(m_home))
            if (entry.path().filename().string().starts_with("written-"))
                written.push_back(entry.path().string());
        EXPECT_THAT(written, ::testing::IsEmpty());
    }

    TemporaryFolder m_folder;
    std::filesystem::path m_home;
    std::filesystem::path m_leak;
    LoopbackServer m_server;
};

TEST_F(NavigationOriginTest, RedirectToTheAppOriginLetsNothingThrough) {
    attack(m_server.origin() + "/attack.html",
           m_server.origin() + "/redirect?to=" + encodeComponent("kelsor://localhost/slow/landing_app.html"));
}

struct RaceCase {
    char const* name;
    char const* foreign; // "http" for the loopback server, or an address of the app scheme's other host
    char const* target;
};

class NavigationRace : public NavigationOriginTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(NavigationRace, PendingTargetOnTheAppOriginLetsNothingThrough) {
    std::string const page =
        std::string(GetParam().foreign) == "http" ? m_server.origin() + "/attack.html" : GetParam().foreign;
    attack(page, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NavigationRace,
    ::testing::Values(RaceCase{"slow", "kelsor://elsewhere/attack.html", "kelsor://localhost/slow/landing_app.html"},
                      RaceCase{"failing", "kelsor://elsewhere/attack.html",
                               "kelsor://localhost/slow/fail/landing_app.html"},
                      RaceCase{"download", "kelsor://elsewhere/attack.html", "kelsor://localhost/download/file.bin"},
                      RaceCase{"slow_from_http", "http", "kelsor://localhost/slow/landing_app.html"}),
    [](auto const& info) { return std::string(info.param.name); });

class CloseAfterHistory : public NavigationOriginTest, public ::testing::WithParamInterface<char const*> {};

TEST_P(CloseAfterHistory, EndsTheHost) {
    auto host = start_(std::string("close_history.html?mode=") + GetParam());
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->waitForLineStartingWith("page closing "));
    EXPECT_EQ(host->waitForExit(), 0);
    std::string const closing = *host->waitForLineStartingWith("page closing ", std::chrono::milliseconds(1));
    EXPECT_THAT(closing, ::testing::Not(::testing::HasSubstr("length=1"))) << "the history should hold more";
}

INSTANTIATE_TEST_SUITE_P(Histories, CloseAfterHistory, ::testing::Values("push", "navigate", "back"));

} // namespace
} // namespace host::testing
