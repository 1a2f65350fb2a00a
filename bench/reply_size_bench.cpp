// Large replies: Fs readTextFile of text files of 1 KB, 100 KB, 1 MB and 10 MB through the host's own
// start (bridge, module router, Fs on its worker, the reply script), against a bare WebKitGTK window that
// passes the same text to the same page: the page posts the file's name through
// window.webkit.messageHandlers, and the C callback calls webkit_web_view_evaluate_javascript with the
// text as a string literal. The bare program's floor writes each file's script once and then evaluates
// it again with a new call number (the goal's baseline); a second bare program reads the file and writes
// the script for every call, as the host does. The page measures each call. The runs alternate, several
// rounds, so that a change in the machine's load touches every side. Needs an X server; measure a
// Release build:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/reply_size_bench [--rounds=R] [--host=TEST-HOST]
//
// The goal is a ratio of at most 1.3 for the 10 MB reply.
#include "bench/support/measuring.h"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::bench::loadAverage;
using host::bench::median;

namespace fs = std::filesystem;

constexpr double kGoal = 1.3;
constexpr int kDefaultRounds = 5;
constexpr int kPatienceMilliseconds = 120000;

struct File {
    char const* name;
    char const* label;
    std::size_t size;
    int calls;
};
constexpr File kFiles[] = {
    {"1k.txt", "1 KB", 1 << 10, 100},
    {"100k.txt", "100 KB", 100 << 10, 30},
    {"1m.txt", "1 MB", 1 << 20, 8},
    {"10m.txt", "10 MB", 10 << 20, 3},
};

// Text of `size` bytes as a text file has it: words and lines, quotes, apostrophes, a backslash now and
// then, tabs, and a few words beyond ASCII. The same every run.
std::string makeText(std::size_t size) {
    static char const* const kWords[] = {"reply", "host", "value", "\"quoted\"", "it's", "path\\to", "\tindented",
                                         "caf\xC3\xA9",  "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC", "window",
                                         "{\"key\": 1}", "text", "line", "of", "the", "a", "settle"};
    constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
    std::string text;
    text.reserve(size + 32);
    std::uint32_t state = 12345;
    std::size_t column = 0;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        // The words beyond ASCII and the escapes are rarer than plain words.
        std::size_t pick = (state >> 8) % (kWordCount * 4);
        char const* word = pick < kWordCount ? kWords[pick] : kWords[12 + pick % 6];
        text += word;
        column += std::strlen(word) + 1;
        if (column > 72) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    // Cut back to a whole character.
    text.resize(size);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

// The number of UTF-16 units the page's string has for the UTF-8 `text`.
std::size_t utf16Length(std::string const& text) {
    std::size_t units = 0;
    for (unsigned char const byte : text) {
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// --- the bare window ----------------------------------------------------------------------------------

struct Bare {
    std::string folder;
    bool prebuilt = false; // every file's script written once, at its first read
    WebKitWebView* view = nullptr;
    unsigned long call = 0;
    std::map<std::string, std::string> scripts;
};

// Room for the call number at the start of a prebuilt script, padded with spaces.
constexpr std::size_t kCallNumberRoom = 12;
constexpr char kReplyStart[] = "window.__bareReply(";

// The text as a JavaScript string literal, written in runs between the characters that need escapes.
void appendLiteral(std::string& out, char const* data, std::size_t size) {
    static char const kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        auto const byte = static_cast<unsigned char>(data[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(data + run, i - run);
        run = i + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    out.append(data + run, size - run);
    out += '"';
}

void onBareMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* bare = static_cast<Bare*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::string const message = text;
    g_free(text);
    if (message.rfind("report ", 0) == 0) {
        std::printf("page %s\n", message.c_str() + 7);
        std::fflush(stdout);
        if (message == "report done")
            std::_Exit(0);
        return;
    }
    if (message.rfind("read ", 0) != 0)
        return;
    std::string const name = message.substr(5);
    ++bare->call;
    auto const evaluate = [bare](std::string const& script) {
        webkit_web_view_evaluate_javascript(bare->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    };
    if (bare->prebuilt && bare->scripts.contains(name)) {
        // Only the call number changes, in place, so that every reply is still a text of its own.
        std::string& script = bare->scripts[name];
        std::string number = std::to_string(bare->call);
        number.resize(kCallNumberRoom, ' ');
        script.replace(sizeof kReplyStart - 1, kCallNumberRoom, number);
        evaluate(script);
        return;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents((bare->folder + "/" + name).c_str(), &contents, &length, nullptr))
        return;
    std::string script;
    script.reserve(length + length / 8 + 64);
    script += kReplyStart;
    std::string number = std::to_string(bare->call); // every reply a text of its own, as the host's are
    number.resize(kCallNumberRoom, ' ');
    script += number;
    script += ',';
    appendLiteral(script, contents, length);
    script += ')';
    g_free(contents);
    evaluate(script);
    if (bare->prebuilt)
        bare->scripts[name] = std::move(script);
}

int runBareWindow(char const* page, char const* folder, char const* query, bool prebuilt) {
    gtk_init(nullptr, nullptr);
    static Bare bare;
    bare.folder = folder;
    bare.prebuilt = prebuilt;
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(onBareMessage), &bare);
    webkit_user_content_manager_register_script_message_handler(manager, "bench");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
    gtk_widget_show_all(window);
    std::ifstream input(page, std::ios::binary);
    std::string const html((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    webkit_web_view_load_html(bare.view, html.c_str(), (std::string("http://localhost/page.html?") + query).c_str());
    gtk_main();
    return 1;
}

// --- the runs -----------------------------------------------------------------------------------------

struct Result {
    double milliseconds = 0;
    std::size_t length = 0;
};

// Runs `command` with `environment` added and collects the page's "page result <file> <ms> <length>"
// lines until "page done".
std::optional<std::map<std::string, Result>> run(std::vector<std::string> const& command,
                                                 std::map<std::string, std::string> const& environment) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> argv;
    for (auto const& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t const pid = fork();
    if (pid == 0) {
        for (auto const& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(pipeEnds[1], STDOUT_FILENO);
        int const quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    bool done = false;
    while (!done) {
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        if (poll(&descriptor, 1, kPatienceMilliseconds) <= 0)
            break;
        char buffer[4096];
        ssize_t const count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(count));
        done = output.find("page done\n") != std::string::npos;
    }
    close(pipeEnds[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::map<std::string, Result> results;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t const end = output.find('\n', start);
        std::string const line = output.substr(start, end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        if (line.rfind("page failed", 0) == 0)
            std::fprintf(stderr, "%s\n", line.c_str());
        char name[64];
        Result result;
        if (std::sscanf(line.c_str(), "page result %63s %lf %zu", name, &result.milliseconds, &result.length) == 3)
            results[name] = result;
    }
    if (!done || results.size() != std::size(kFiles))
        return std::nullopt;
    return results;
}



std::string argument(int argc, char** argv, std::string const& name, std::string fallback) {
    for (int i = 1; i < argc; ++i) {
        std::string const text = argv[i];
        if (text.starts_with("--" + name + "="))
            return text.substr(name.size() + 3);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--bare-window") == 0)
        return runBareWindow(argv[2], argv[3], argv[4], std::strcmp(argv[5], "prebuilt") == 0);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "reply_size_bench needs a display; run it under xvfb-run\n");
        return 2;
    }
    int const rounds = std::max(1, std::atoi(argument(argc, argv, "rounds", std::to_string(kDefaultRounds)).c_str()));
    // Another build of the test host (one kept from before a change, say) in place of this build's.
    std::string const hostExecutable = argument(argc, argv, "host", HOST_TEST_HOST_EXECUTABLE);

    // A home folder of the run's own holds the files; the profile folders beside it.
    std::string root = (fs::temp_directory_path() / "reply-size-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    fs::path const folder = fs::path(root) / "home" / "reply-bench";
    fs::create_directories(folder);
    fs::create_directories(fs::path(root) / "runtime");
    fs::permissions(fs::path(root) / "runtime", fs::perms::owner_all);
    std::map<std::string, std::size_t> lengths;
    std::string names, calls;
    for (File const& file : kFiles) {
        std::string const text = makeText(file.size);
        std::ofstream(folder / file.name, std::ios::binary) << text;
        lengths[file.name] = utf16Length(text);
        names += (names.empty() ? "" : ",") + std::string(file.name);
        calls += (calls.empty() ? "" : ",") + std::to_string(file.calls);
    }
    std::map<std::string, std::string> const environment = {
        {"HOME", (fs::path(root) / "home").string()},
        {"XDG_DATA_HOME", (fs::path(root) / "data").string()},
        {"XDG_CACHE_HOME", (fs::path(root) / "cache").string()},
        {"XDG_CONFIG_HOME", (fs::path(root) / "config").string()},
        {"XDG_RUNTIME_DIR", (fs::path(root) / "runtime").string()},
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
    };
    std::string const query = "files=" + names + "&calls=" + calls;
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> const host = {hostExecutable, "host-page", "reply_size_bench.html?way=host&" + query};
    // The bare engine's floor: each file's script written once and then only evaluated again (with a
    // new call number); and a bare program that reads and writes it for every call, as the host does.
    auto const bareCommand = [&](char const* way) {
        return std::vector<std::string>{self, "--bare-window", HOST_FIXTURES_DIR "/e2e/reply_size_bench.html",
                                        folder.string(), "way=bare&" + query, way};
    };
    struct Side {
        char const* name;
        std::vector<std::string> command;
        std::map<std::string, std::vector<double>> times;
    };
    Side sides[] = {{"host", host, {}}, {"bare", bareCommand("prebuilt"), {}}, {"bare, per call", bareCommand("per-call"), {}}};
    constexpr std::size_t kSideCount = std::size(sides);

    std::string const loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        // The order turns every round, so that no side always runs right after the same other one.
        for (std::size_t turn = 0; turn < kSideCount; ++turn) {
            Side& side = sides[(turn + static_cast<std::size_t>(round)) % kSideCount];
            auto const results = run(side.command, environment);
            if (!results) {
                std::fprintf(stderr, "round %d: the %s run reported no complete results\n", round + 1, side.name);
                fs::remove_all(root);
                return 1;
            }
            for (auto const& [name, result] : *results) {
                if (result.length != lengths[name]) {
                    std::fprintf(stderr, "%s: the %s page got %zu characters of %zu\n", name.c_str(), side.name,
                                 result.length, lengths[name]);
                    fs::remove_all(root);
                    return 1;
                }
                side.times[name].push_back(result.milliseconds);
            }
        }
    }
    std::string const loadAfter = loadAverage();
    fs::remove_all(root);

    std::printf("Fs readTextFile reply through the host against the bare engine passing the same text\n");
    std::printf("time per call in the page, median of %d rounds, the sides alternating; load before: %s\n", rounds,
                loadBefore.c_str());
    std::printf("%-8s %10s %10s %14s %8s %22s\n", "size", "host ms", "bare ms", "bare/call ms", "ratio",
                "ratio to bare/call");
    double tenMegabytes = 0;
    for (File const& file : kFiles) {
        double const hostMs = median(sides[0].times[file.name]);
        double const bareMs = median(sides[1].times[file.name]);
        double const perCallMs = median(sides[2].times[file.name]);
        double const ratio = hostMs / bareMs;
        tenMegabytes = ratio;
        std::printf("%-8s %10.2f %10.2f %14.2f %8.2f %22.2f  (goal <= %.1f) %s\n", file.label, hostMs, bareMs,
                    perCallMs, ratio, hostMs / perCallMs, kGoal, ratio <= kGoal ? "PASS" : "SHORT");
    }
    std::printf("load after: %s\n", loadAfter.c_str());
    std::printf("10 MB reply, host / bare: %.2f (goal <= %.1f) %s\n", tenMegabytes, kGoal,
                tenMegabytes <= kGoal ? "PASS" : "SHORT");
    return 0;
}
