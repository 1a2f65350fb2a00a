// Start-up of the host against a bare WebKitGTK window measured in the same run: the time from exec to the
// load event of window "main"'s page, and the peak resident memory of each UI process up to that event
// (each program ends at its load event, so its peak is its memory at load). The bare window is this
// program itself started with --bare-window: one GtkWindow of 1280 x 800 with one web view that loads the
// same front end from its folder through the same kind of custom scheme and answers one posted message
// with a script, as the host answers the one call its page makes at start; nothing else. Run it by hand
// under a display, for example
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/startup_bench [rounds]
//
// The two programs are started in alternation, so that a change in the machine's load touches both. The
// goals: a start-up time of at most 1.1 times the bare window's, and a UI process of at most 5 MiB more
// than the bare window's.
#include "bench/support/measuring.h"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::bench::loadAverage;
using host::bench::median;

using Clock = std::chrono::steady_clock;

constexpr char kLoadedMark[] = "loaded";
constexpr double kTimeGoal = 1.1;
constexpr double kMemoryGoalMib = 5.0;
constexpr int kDefaultRounds = 10;
constexpr int kPatienceMilliseconds = 60000;

struct Sample {
    double milliseconds = 0;
    long peakResidentKib = 0;
};

// The content type of a front-end file, by its suffix; enough for the files of a page's first load.
char const* contentTypeOf(std::string const& path) {
    struct Suffix {
        char const* suffix;
        char const* type;
    };
    static constexpr Suffix kTypes[] = {{".html", "text/html"},        {".js", "text/javascript"},
                                        {".json", "application/json"}, {".png", "image/png"},
                                        {".css", "text/css"},          {".wasm", "application/wasm"}};
    for (auto const& [suffix, type] : kTypes) {
        if (path.ends_with(suffix))
            return type;
    }
    return "application/octet-stream";
}

// Answers a request of the bare window with the front-end file it names, read from the folder, or the
// index page.
void serveFrontendFile(WebKitURISchemeRequest* request, gpointer folder) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    std::filesystem::path file = std::filesystem::path(static_cast<char const*>(folder)) / path;
    if (path.empty() || path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file)) {
        file = std::filesystem::path(static_cast<char const*>(folder)) / "index.html";
        path = "index.html";
    }
    std::ifstream input(file, std::ios::binary);
    std::string const body((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, body.size());
    webkit_uri_scheme_response_set_content_type(response, contentTypeOf(path));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The bare engine's one call: a script at document start posts a message, and the C callback answers it
// with a script that resolves the page's promise, as the host's bridge answers the call its start-up
// scripts make as each document starts. Evaluating a script from this process makes the engine set up a
// script context here too (about 6 MiB), so a bare window without it would not be a bridge.
constexpr char kBareCallScript[] =
    "window.__bareCall = new Promise(function (resolve) { window.__bareResolve = resolve; });"
    "window.webkit.messageHandlers.bare.postMessage('ping');";

void answerBareCall(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer view) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__bareResolve(false)", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The bare window: one GtkWindow, one web view of its own context on a profile folder, the front end's
// files served from its folder through a secure, CORS-enabled scheme, and the one call above. It prints
// the mark when the page has loaded.
int runBareWindow(char const* frontendFolder) {
    gtk_init(nullptr, nullptr);
    std::string const profile = std::string(g_get_user_data_dir()) + "/bare-webkit-baseline";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", profile.c_str(), "base-cache-directory", (profile + "/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "kelsor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kelsor");
    webkit_web_context_register_uri_scheme(context, "kelsor", serveFrontendFile, const_cast<char*>(frontendFolder),
                                           nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(
        content, webkit_user_script_new(kBareCallScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_register_script_message_handler(content, "bare");
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(answerBareCall), view);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED)
                             return;
                         std::printf("%s\n", kLoadedMark);
                         std::fflush(stdout);
                         std::_Exit(0);
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kelsor://localhost");
    gtk_main();
    return 1;
}

// Starts `command`, waits for a line that begins with the mark and for the program's end; the time is
// taken from just before the exec to the mark.
std::optional<Sample> measure(std::vector<std::string> const& command) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> argv;
    for (auto const& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    auto const started = Clock::now();
    pid_t const pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    std::optional<Clock::time_point> loaded;
    while (!loaded) {
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        if (poll(&descriptor, 1, kPatienceMilliseconds) <= 0)
            break;
        char buffer[512];
        ssize_t const count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(count));
        if (output.rfind(kLoadedMark, 0) == 0 || output.find(std::string("\n") + kLoadedMark) != std::string::npos)
            loaded = Clock::now();
    }
    close(pipeEnds[0]);
    if (!loaded)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!loaded)
        return std::nullopt;
    return Sample{std::chrono::duration<double, std::milli>(*loaded - started).count(), usage.ru_maxrss};
}



} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare-window") == 0)
        return runBareWindow(argv[2]);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench needs a display; run it under xvfb-run\n");
        return 2;
    }
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;

    // A profile folder of the run's own, reused by every start after the first, as a user's would be.
    std::string dataHome = (std::filesystem::temp_directory_path() / "startup-bench-XXXXXX").string();
    if (!mkdtemp(dataHome.data()))
        return 1;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    std::string const self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> const host = {HOST_TEST_HOST_EXECUTABLE, "entry-until-loaded"};
    std::vector<std::string> const bare = {self, "--bare-window", HOST_FRONTEND_DIR};

    // One start of each first, which creates the profile folders and warms the file cache.
    if (!measure(host) || !measure(bare)) {
        std::fprintf(stderr, "a warm-up start did not reach its load event\n");
        return 1;
    }
    std::string const loadBefore = loadAverage();
    std::vector<double> hostTimes, bareTimes, hostPeaks, barePeaks, peakDifferences;
    for (int round = 0; round < rounds; ++round) {
        // Which program starts first alternates too.
        std::optional<Sample> hostSample, bareSample;
        if (round % 2 == 0) {
            hostSample = measure(host);
            bareSample = measure(bare);
        } else {
            bareSample = measure(bare);
            hostSample = measure(host);
        }
        if (!hostSample || !bareSample) {
            std::fprintf(stderr, "round %d: a start did not reach its load event\n", round + 1);
            return 1;
        }
        hostTimes.push_back(hostSample->milliseconds);
        bareTimes.push_back(bareSample->milliseconds);
        hostPeaks.push_back(static_cast<double>(hostSample->peakResidentKib) / 1024);
        barePeaks.push_back(static_cast<double>(bareSample->peakResidentKib) / 1024);
        peakDifferences.push_back(hostPeaks.back() - barePeaks.back());
    }
    std::filesystem::remove_all(dataHome);

    double const hostMedian = median(hostTimes);
    double const bareMedian = median(bareTimes);
    double const timeRatio = hostMedian / bareMedian;
    double const hostPeak = median(hostPeaks);
    double const barePeak = median(barePeaks);
    double const peakDifference = median(peakDifferences);
    auto const verdict = [](bool met) { return met ? "PASS" : "SHORT"; };
    std::printf("start-up: host (the real start, ending at its load event) against a bare WebKitGTK window\n");
    std::printf("rounds %d, alternating; medians; load at start: %s\n\n", rounds, loadBefore.c_str());
    std::printf("exec to load event       host %8.1f ms   bare %8.1f ms   ratio %6.3f   goal <= %.1f  %s\n",
                hostMedian, bareMedian, timeRatio, kTimeGoal, verdict(timeRatio <= kTimeGoal));
    std::printf("UI process peak RSS      host %8.1f MiB  bare %8.1f MiB  ratio %6.3f   host - bare %+.1f MiB"
                "   goal <= +%.0f MiB  %s\n",
                hostPeak, barePeak, hostPeak / barePeak, peakDifference, kMemoryGoalMib,
                verdict(peakDifference <= kMemoryGoalMib));
    auto const [fewest, most] = std::minmax_element(peakDifferences.begin(), peakDifferences.end());
    std::printf("host - bare by round     %+.1f .. %+.1f MiB\n", *fewest, *most);
    std::printf("load at end: %s\n", loadAverage().c_str());
    return 0;
}
