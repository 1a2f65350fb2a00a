// Page-call round trips of the real host against a bare WebKitGTK window, all at 1280 x 800 in the same
// sitting, host and bare runs alternating: __HOST__.invoke of an unknown command through the host's own
// command handler, module router and reply path (kelsor-test-host host-page), against
//   - the minimal bare engine: window.webkit.messageHandlers.x.postMessage -> a C callback ->
//     webkit_web_view_evaluate_javascript of one constant script that resolves the oldest promise;
//   - the same-contract bare engine: the page registers the pair of window["_" + id] callbacks the host's
//     page side registers and posts the same JSON message; the C callback answers each with the host's
//     own reply script (bridge::makeReplyScript, one evaluation per reply), rejecting with the host's text.
// Each run measures `count` calls one after another and `inflight` calls at once, `rounds` times, and
// reports the medians in microseconds per call. Needs an X server (run under xvfb-run).
//
//     bridge_roundtrip_bench [--runs=3] [--count=2000] [--inflight=5000] [--rounds=5]
//     bridge_roundtrip_bench --bare=minimal|contract ...    (one bare run, started by the benchmark)
#include "bench/support/measuring.h"
#include "host/bridge/invoke_reply.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using host::bench::loadAverage;
using host::bench::median;

// Returns the integer after the first "--name=" argument, or `fallback` when none is given; the
// offset of name.size() + 3 skips the two dashes and the equals sign, so for "--count=2000" it
// reads from character 8 and gets 2000. Text that is not a number gives atoi's 0.
int argument(int argc, char** argv, std::string const& name, int fallback) {
    for (int i = 1; i < argc; ++i) {
        std::string const text = argv[i];
        if (text.starts_with("--" + name + "="))
            return std::atoi(text.c_str() + name.size() + 3);
    }
    return fallback;
}

// Gives the text after the first "--name=", or an empty string when the option is absent; main
// treats an empty "--bare=" the same as no option, and any value other than "contract" as the
// minimal engine.
std::string textArgument(int argc, char** argv, std::string const& name) {
    for (int i = 1; i < argc; ++i) {
        std::string const text = argv[i];
        if (text.starts_with("--" + name + "="))
            return text.substr(name.size() + 3);
    }
    return {};
}

// ---- the bare engines -------------------------------------------------------------------------------

// The measuring part of both bare pages, the same loop as the host's page (bridge_bench.html).
constexpr char kMeasuring[] = R"JS(
(async function () {
  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const sequential = async () => {
    const start = performance.now();
    for (let i = 0; i < count; i += 1) await call();
    return ((performance.now() - start) / count) * 1000;
  };
  const pipelined = async () => {
    const start = performance.now();
    const calls = [];
    for (let i = 0; i < inflight; i += 1) calls.push(call());
    const answers = await Promise.all(calls);
    const elapsed = ((performance.now() - start) / inflight) * 1000;
    if (answers.some((answer) => answer !== expected)) return NaN;
    return elapsed;
  };
  await sequential();
  await pipelined();
  const seq = [];
  const pipe = [];
  for (let round = 0; round < rounds; round += 1) {
    seq.push(await sequential());
    pipe.push(await pipelined());
  }
  post("result sequential " + median(seq));
  post("result pipelined " + median(pipe));
  post("done");
})();
)JS";

// Replies carry no identifier: each evaluation of window.__pong() resolves the promise at index
// `next` and advances it, so answers pair with calls only because the C callback answers messages
// in the order they were posted. `expected` is undefined because resolve is called with undefined,
// which keeps the pipelined answer check passing.
constexpr char kMinimalPage[] = R"JS(
const post = (text) => window.webkit.messageHandlers.x.postMessage(text);
const waiting = [];
let next = 0;
window.__pong = () => { const resolve = waiting[next]; waiting[next] = undefined; next += 1; resolve(undefined); };
const call = () => new Promise((resolve) => { waiting.push(resolve); post("ping"); });
const expected = undefined;
)JS";

// The host's page side as it registers a call's callbacks (random identifiers, drawn again while taken;
// two non-writable, non-enumerable, configurable properties, each deleting itself and its partner).
constexpr char kContractPage[] = R"JS(
const post = (text) => window.webkit.messageHandlers.x.postMessage(text);
function randomIdentifier() { const values = new Uint32Array(1); crypto.getRandomValues(values); return values[0]; }
function transformCallback(callback) {
  let identifier = randomIdentifier();
  while (Reflect.has(window, "_" + identifier)) identifier = randomIdentifier();
  const property = "_" + identifier;
  Object.defineProperty(window, property, {
    value: (result) => { Reflect.deleteProperty(window, property); return callback(result); },
    writable: false, enumerable: false, configurable: true });
  return identifier;
}
const call = () => new Promise((resolve, reject) => {
  const callback = transformCallback((result) => { Reflect.deleteProperty(window, "_" + error); resolve(result); });
  const error = transformCallback((failure) => { Reflect.deleteProperty(window, "_" + callback); reject(failure); });
  post(JSON.stringify({ cmd: "bench-unknown", callback: callback, error: error }));
}).then(() => "resolved", (error) => error);
const expected = "command bench-unknown not found";
)JS";

// State shared by the message callback: the view that evaluates the replies, and which of the two
// reply kinds to send.
struct Bare {
    WebKitWebView* view = nullptr;
    bool contract = false;
};

// Serves three kinds of messages from the page: "result ..." lines go to stdout for the parent,
// "done" ends the main loop, and anything else is one call to answer.
void onBareMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* bare = static_cast<Bare*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::string const message(text);
    g_free(text);
    if (message.starts_with("result ")) {
        std::printf("%s\n", message.c_str());
        // stdout here is the pipe to runProcess, which the C library buffers fully, so each line
        // is flushed at once; otherwise the parent could wait on figures still held in the buffer.
        std::fflush(stdout);
        return;
    }
    if (message == "done") {
        std::printf("done\n");
        std::fflush(stdout);
        // Leaving gtk_main returns runBare and ends this child with status 0.
        gtk_main_quit();
        return;
    }
    // The minimal engine answers every call with the same constant script, whatever the message
    // says.
    if (!bare->contract) {
        static constexpr char kPong[] = "window.__pong()";
        webkit_web_view_evaluate_javascript(bare->view, kPong, sizeof kPong - 1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        return;
    }
    // The host's wire format: the error identifier from the message, the host's reply script.
    auto const at = message.find("\"error\":");
    std::uint64_t const error = at == std::string::npos ? 0 : std::strtoull(message.c_str() + at + 8, nullptr, 10);
    // The reason is passed with its quotes, as a JavaScript string literal, and matches the page's
    // `expected` text.
    std::string const script = host::bridge::makeReplyScript(error, "\"command bench-unknown not found\"");
    webkit_web_view_evaluate_javascript(bare->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

// Runs as a child started by main: builds a 1280 x 800 window whose content manager carries the
// "x" handler, loads the page and blocks in gtk_main until the page posts "done".
int runBare(bool contract, int count, int inflight, int rounds) {
    gtk_init(nullptr, nullptr);
    Bare bare;
    bare.contract = contract;
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The handler is registered on the manager before the view is made with it, so
    // window.webkit.messageHandlers.x exists when the page's script first posts.
    g_signal_connect(manager, "script-message-received::x", G_CALLBACK(onBareMessage), &bare);
    webkit_user_content_manager_register_script_message_handler(manager, "x");
    bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
    gtk_widget_show_all(window);
    // The constants come first in the one inline script because the measuring loop reads count,
    // inflight and rounds, and the page part before it supplies post, call and expected.
    std::string const page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>\nconst count = " +
                             std::to_string(count) + ", inflight = " + std::to_string(inflight) +
                             ", rounds = " + std::to_string(rounds) + ";\n" +
                             (contract ? kContractPage : kMinimalPage) + kMeasuring +
                             "</script></head><body></body></html>";
    webkit_web_view_load_html(bare.view, page.c_str(), "http://localhost/");
    gtk_main();
    return 0;
}

// ---- the runs ----------------------------------------------------------------------------------------

// Starts `argv` with `environment` added, and returns its "result NAME VALUE" figures once it says "done".
std::map<std::string, double> runProcess(std::vector<std::string> const& args,
                                         std::vector<std::pair<std::string, std::string>> const& environment) {
    // Starts `args` as a child whose stdout is the pipe and whose stderr goes to /dev/null, then
    // reads its figures line by line.
    int fds[2];
    std::map<std::string, double> results;
    if (pipe(fds) != 0)
        return results;
    pid_t const child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        int const null = open("/dev/null", 1);
        dup2(null, STDERR_FILENO);
        // setenv runs after fork, so only the child's environment changes; the benchmark's own
        // stays as it was.
        for (auto const& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (auto const& text : args)
            argv.push_back(const_cast<char*>(text.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search, so args[0] must be a path. If it fails the child exits with
        // 127, the pipe reaches end of file, and the empty map makes main report no figures.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end; otherwise fgets would never see end of file,
    // because the parent itself would still hold a writer.
    close(fds[1]);
    FILE* output = fdopen(fds[0], "r");
    char line[1024];
    // Reads up to the first line containing "done". "result " may appear anywhere in a line: from
    // "result sequential 123.4" the name is "sequential" and strtod reads 123.4.
    while (std::fgets(line, sizeof line, output)) {
        std::string const text(line);
        if (text.find("done") != std::string::npos)
            break;
        auto const at = text.find("result ");
        if (at == std::string::npos)
            continue;
        auto const rest = text.substr(at + 7);
        auto const blank = rest.find(' ');
        results[rest.substr(0, blank)] = std::strtod(rest.c_str() + blank + 1, nullptr);
    }
    std::fclose(output);
    // The host side can stay open after its page finishes, so the child is sent SIGTERM and then
    // reaped. An unreaped child keeps its pid, so the signal cannot reach another process.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return results;
}



} // namespace

// With --bare this same executable becomes one bare child; the sizes are read first so the child
// gets the values the parent passed on.
int main(int argc, char** argv) {
    int const count = argument(argc, argv, "count", 2000);
    int const inflight = argument(argc, argv, "inflight", 5000);
    int const rounds = argument(argc, argv, "rounds", 5);
    std::string const bare = textArgument(argc, argv, "bare");
    if (!bare.empty())
        return runBare(bare == "contract", count, inflight, rounds);
    // Without an X server it prints a note and exits with status 0.
    if (!std::getenv("DISPLAY")) {
        std::printf("bridge_roundtrip_bench: no X server (DISPLAY unset); run it under xvfb-run\n");
        return 0;
    }
    int const runs = argument(argc, argv, "runs", 3);
    // The bare children are started from this binary's own resolved path, since runProcess calls
    // execv.
    std::string const self = std::filesystem::canonical("/proc/self/exe").string();
    std::string const loadBefore = loadAverage();
    char folder[] = "/tmp/bridge-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    // The host child keeps its data and cache in the temporary folder, which is removed after all
    // runs.
    std::vector<std::pair<std::string, std::string>> const hostEnvironment = {
        {"XDG_DATA_HOME", std::string(folder) + "/data"},
        {"XDG_CACHE_HOME", std::string(folder) + "/cache"},
        {"KELSOR_TEST_WINDOW_SIZE", "1280x800"}};
    std::string const sizes = "--count=" + std::to_string(count);
    std::string const flight = "--inflight=" + std::to_string(inflight);
    std::string const repeat = "--rounds=" + std::to_string(rounds);
    // The host's page receives the same three settings as the bare runs, through its query string.
    std::string const page = "bridge_bench.html?count=" + std::to_string(count) + "&inflight=" +
                             std::to_string(inflight) + "&rounds=" + std::to_string(rounds);
    char const* const sides[] = {"host", "minimal", "contract"};
    std::map<std::string, std::vector<double>> sequential, pipelined;
    // Every run starts the three sides in the fixed order host, minimal, contract, so a change of
    // load during a run touches each of them.
    for (int run = 0; run < runs; ++run) {
        for (char const* side : sides) {
            std::map<std::string, double> results;
            if (std::string(side) == "host")
                results = runProcess({HOST_TEST_HOST_EXECUTABLE, "host-page", page}, hostEnvironment);
            else
                results = runProcess({self, std::string("--bare=") + side, sizes, flight, repeat}, {});
            // The page reports NaN when a pipelined answer differed from `expected`; strtod parses
            // it as NaN, and NaN is the only value that is unequal to itself.
            if (!results.contains("sequential") || !results.contains("pipelined") || results["pipelined"] != results["pipelined"]) {
                std::printf("bridge_roundtrip_bench: the %s run reported no figures (or wrong answers)\n", side);
                return 1;
            }
            sequential[side].push_back(results["sequential"]);
            pipelined[side].push_back(results["pipelined"]);
        }
    }
    std::filesystem::remove_all(folder);
    std::string const loadAfter = loadAverage();

    std::printf("bridge round trips, 1280x800, %d runs alternating host / minimal bare / same-contract bare;\n"
                "each run: median of %d rounds of %d sequential calls and of %d calls in flight\n",
                runs, rounds, count, inflight);
    std::printf("load (1/5/15 min) before %s, after %s\n\n", loadBefore.c_str(), loadAfter.c_str());
    for (char const* side : sides) {
        std::printf("  %-9s sequential %8.1f us/call   pipelined %7.1f us/call   (runs:", side,
                    median(sequential[side]), median(pipelined[side]));
        // The runs' own figures, as sequential/pipelined pairs, rounded for a short line.
        for (std::size_t i = 0; i < sequential[side].size(); ++i)
            std::printf(" %.0f/%.1f", sequential[side][i], pipelined[side][i]);
        std::printf(")\n");
    }
    // Sequential is host time over bare time, so lower is better; throughput is the inverse of
    // time per call, so it is bare time over host time. A bare pipelined 20 us against the host's
    // 22 us gives 0.909, which meets the 0.90 goal.
    auto const ratio = [&](char const* base) {
        double const seq = median(sequential["host"]) / median(sequential[base]);
        double const thr = median(pipelined[base]) / median(pipelined["host"]);
        return std::pair{seq, thr};
    };
    auto const [minimalSeq, minimalThr] = ratio("minimal");
    auto const [contractSeq, contractThr] = ratio("contract");
    auto const verdict = [](bool pass) { return pass ? "PASS" : "SHORT"; };
    std::printf("\nhost vs minimal bare:        sequential time %.3fx (goal <= 1.15) %s;"
                " pipelined throughput %.3fx (goal >= 0.90) %s\n",
                minimalSeq, verdict(minimalSeq <= 1.15), minimalThr, verdict(minimalThr >= 0.90));
    std::printf("host vs same-contract bare:  sequential time %.3fx (goal <= 1.05) %s;"
                " pipelined throughput %.3fx (goal >= 0.95) %s\n",
                contractSeq, verdict(contractSeq <= 1.05), contractThr, verdict(contractThr >= 0.95));
    bool const minimalMet = minimalSeq <= 1.15 && minimalThr >= 0.90;
    bool const contractMet = contractSeq <= 1.05 && contractThr >= 0.95;
    // Either pair of goals is enough for an overall PASS; the exit status is 0 in both cases, and
    // only a failed run returns 1.
    std::printf("overall: %s (either pair of goals)\n", verdict(minimalMet || contractMet));
    return 0;
}
