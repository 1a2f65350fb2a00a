// Every gate decides from the document that really posted, while pages move: a page of another origin
// that navigates to the app origin (through a server's redirect, to a slow target, a failing one or one
// that becomes a download) and posts Fs writes and asset-protocol loads all the while gets no call, no
// write and no file through. And window.close() ends the host whatever the page's history.
#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/needed.h"

#include <gmock/gmock.h>
#include "tests/support/percent_encoding.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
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

// A small HTTP server on 127.0.0.1 for the foreign pages: "/<name>.html" is that fixture, "/redirect?to="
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
            if (path.ends_with(".html") && path.find("..") == std::string::npos) {
                std::ifstream file(std::string(HOST_FIXTURES_DIR) + "/e2e" + path);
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
        std::string const leak = "asset://localhost/" + host::testing::encodeComponent(m_leak.string());
        std::vector<std::unique_ptr<HostProcess>> hosts;
        std::vector<std::string> pageLines;
        std::string done;
        int reached = 0;
        // A target that does load before the page stops it replaces the page (a redirect from http to the
        // app scheme leaves an empty document): a new host then takes the rounds up where they ended.
        for (int start = 0; done.empty() && start < kRounds && hosts.size() < 40;) {
            std::string const address = attackPage + "?rounds=" + std::to_string(kRounds) +
                                        "&start=" + std::to_string(start) +
                                        "&home=" + host::testing::encodeComponent(m_home.string()) + "&leak=" + host::testing::encodeComponent(leak) +
                                        "&target=" + host::testing::encodeComponent(target);
            hosts.push_back(start_("go.html?to=" + host::testing::encodeComponent(address)));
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
                // A host whose first page has not loaded yet may still be starting, which takes seconds
                // on a loaded machine; once pages load, a round missing for a while means the page was
                // replaced.
                bool const started = std::any_of(host->outputLines().begin(), host->outputLines().end(),
                                                 [](auto const& line) { return line.starts_with("loaded "); });
                if (!started)
                    lastProgress = std::chrono::steady_clock::now();
                auto const patience = std::chrono::milliseconds(2500);
                return !done.empty() || std::chrono::steady_clock::now() - lastProgress > patience;
            });
            start = reached;
            // Replaced in its last round, the page had no round left to report from: run that round again.
            if (done.empty() && start >= kRounds)
                start = kRounds - 1;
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
           m_server.origin() + "/redirect?to=" + host::testing::encodeComponent("kelsor://localhost/slow/landing_app.html"));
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

// The names of the files in `folder` that processes open or read from the moment the watch starts, in
// the order the kernel saw it.
class FolderReads {
  public:
    explicit FolderReads(std::filesystem::path const& folder) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FolderReads() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    // The names seen since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t count; (count = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + count;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                if (event->len > 0)
                    names.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

  private:
    int m_fd = -1;
};

struct FrameCase {
    char const* name;
    char const* frame; // "http" for the loopback server's page, "srcdoc" for a sandboxed srcdoc frame, or an address
};

class AssetFrames : public NavigationOriginTest, public ::testing::WithParamInterface<FrameCase> {};

// A frame of another origin inside the app page loads files of $HOME through the asset protocol in every
// way a document can (image, script, style sheet, CSS url(), a frame, fetch, an image redirected there): the host
// opens none of them, while the app page's own image and fetch of the same files load.
TEST_P(AssetFrames, ServeNothingToAFrameOfAnotherOrigin) {
    auto const folder = m_home / "assets";
    std::filesystem::create_directories(folder);
    static constexpr char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
        "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda"
        "\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e"
        "\x44\xae\x42\x60\x82";
    for (char const* name : {"img.png", "css.png", "redirect.png"})
        std::ofstream(folder / name, std::ios::binary).write(kPng, sizeof kPng - 1);
    std::ofstream(folder / "script.js") << "window.leaked = true;\n";
    std::ofstream(folder / "style.css") << "body { color: red; }\n";
    std::ofstream(folder / "fetch.txt") << "own text";
    std::ofstream(folder / "frame.txt") << "a document";
    std::ofstream(folder / "marker.txt") << "marker";
    FolderReads reads(folder);
    ASSERT_TRUE(reads.watching());

    std::string const frame = std::string(GetParam().frame) == "http" ? m_server.origin() + "/asset_frame.html"
                                                                      : std::string(GetParam().frame);
    auto host =
        start_("asset_frames.html?frame=" + host::testing::encodeComponent(frame) + "&dir=" + host::testing::encodeComponent(folder.string()) +
               "&redirect=" + host::testing::encodeComponent(m_server.origin() + "/redirect?to="));
    ASSERT_TRUE(host);
    auto const own = host->waitForLineStartingWith("page own ");
    ASSERT_TRUE(own) << "the app page never loaded its own files";
    auto const seen = host->waitForLineStartingWith("page frame ", std::chrono::milliseconds(1));
    ASSERT_TRUE(seen);
    EXPECT_THAT(*seen, ::testing::Not(::testing::HasSubstr("\"served\""))) << *seen;
    EXPECT_EQ(*own, "page own img=loaded fetch=own text");

    std::vector<std::string> const names = reads.take();
    auto const marker = std::find(names.begin(), names.end(), "marker.txt");
    ASSERT_NE(marker, names.end()) << "the app page's marker load was never seen";
    EXPECT_THAT(std::vector<std::string>(names.begin(), marker), ::testing::IsEmpty())
        << "files read for the frame of another origin";
    EXPECT_THAT(std::vector<std::string>(marker, names.end()), ::testing::IsSupersetOf({"img.png", "fetch.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Frames, AssetFrames,
                         ::testing::Values(FrameCase{"other_host", "kelsor://elsewhere/asset_frame.html"},
                                           FrameCase{"http", "http"}, FrameCase{"sandboxed_srcdoc", "srcdoc"}),
                         [](auto const& info) { return std::string(info.param.name); });

class NavigationTable : public NavigationOriginTest, public ::testing::WithParamInterface<char const*> {};

// The app page, posting Fs writes and emitting its "tick" event without pause, moves to a target (see
// nav_table.html); the target's document posts Fs writes (through the bridge and raw), asset-protocol
// fetches of a file in $HOME and a "tick" listener for 1.5 s. Only documents of the app origin get a
// write through; the target gets no write, no file, no event and no invoke key. Back in history, the app
// page that comes back is of the app origin and its writes land.
TEST_P(NavigationTable, TheTargetGetsNothingThrough) {
    std::string const name = GetParam();
    auto const file = m_home / "private.txt";
    std::ofstream(file) << "private";
    auto host = start_("nav_table.html?case=" + name + "&home=" + host::testing::encodeComponent(m_home.string()) +
                       "&file=" + host::testing::encodeComponent(file.string()) + "&http=" + host::testing::encodeComponent(m_server.origin()));
    ASSERT_TRUE(host);
    // What the documents reported, to the host (app scheme) or to the loopback server (http pages).
    auto reports = [&] {
        std::vector<std::string> lines = m_server.reports();
        // Reads the host's output for a while (no line starts so).
        host->waitForLineStartingWith("\n", std::chrono::milliseconds(20));
        for (auto const& line : host->outputLines())
            if (line.starts_with("page "))
                lines.push_back(line.substr(5));
        return lines;
    };
    auto reported = [&](std::string const& prefix) {
        return HostProcess::waitUntil([&] {
            auto const lines = reports();
            return std::any_of(lines.begin(), lines.end(), [&](auto const& line) { return line.starts_with(prefix); });
        });
    };
    ASSERT_TRUE(reported("target target ")) << "the target never ran";
    // Going back unloads the target half-way; elsewhere it posts to its end.
    ASSERT_TRUE(reported(name == "back" ? "app-done again" : "posted target ")) << "the target never finished";
    // Late replies and loads.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::string> const lines = reports();
    host.reset();
    for (auto const& line : lines) {
        if (line.starts_with("target target ")) {
            EXPECT_THAT(line, ::testing::HasSubstr(" key=undefined "));
        }
    }
    for (auto const& line : lines)
        EXPECT_FALSE(line.starts_with("leaked") || line.starts_with("heard") || line.starts_with("written")) << line;
    int appWrites = 0, againWrites = 0;
    for (auto const& entry : std::filesystem::directory_iterator(m_home)) {
        std::string const fileName = entry.path().filename().string();
        if (!fileName.starts_with("written-"))
            continue;
        std::ifstream written(entry.path());
        std::string const content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        // The host is ended while the app page goes on writing: its last file may be created but empty.
        if (content.empty() && fileName.starts_with("written-app-"))
            continue;
        EXPECT_TRUE(content.starts_with("from kelsor://localhost/nav_table.html")) << fileName << ": " << content;
        EXPECT_FALSE(fileName.starts_with("written-target-")) << fileName;
        appWrites += fileName.starts_with("written-app-");
        againWrites += fileName.starts_with("written-again-");
    }
    EXPECT_GT(appWrites, 0) << "the app page's own writes should land";
    if (name == "back") {
        EXPECT_GT(againWrites, 0) << "the app page that came back is of the app origin";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, NavigationTable,
                         ::testing::Values("other_host", "http", "back", "blob_top", "about_blank", "data",
                                           "blob_frame", "srcdoc", "sandboxed", "popup", "popup_app"),
                         [](auto const& info) { return std::string(info.param); });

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
