// Page-call round trips in the real web view: __HOST__.invoke through the bridge (the start-up scripts,
// the message reader, the key and locality tests, routing and the reply script) against a raw engine
// round trip (a text posted to the native side, answered by evaluating a script), both measured by the
// page in the same run, one after another and all at once. Needs an X server (run under xvfb-run).
//
//     bridge_roundtrip_bench [--count=N] [--rounds=R]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Runs the test host with the benchmark page and returns the page's results, name to milliseconds.
std::map<std::string, double> measure(int count, int rounds) {
    std::string const command = "'" + std::string(HOST_TEST_HOST_EXECUTABLE) +
                                "' bridge-bench 'bridge_roundtrip_bench.html?count=" + std::to_string(count) +
                                "&rounds=" + std::to_string(rounds) + "' 2>/dev/null";
    std::map<std::string, double> results;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return results;
    char line[1024];
    std::string const prefix = "\tresult ";
    while (std::fgets(line, sizeof line, pipe)) {
        std::string const text(line);
        if (text.ends_with("\tdone\n"))
            break;
        auto const at = text.find(prefix);
        if (at == std::string::npos)
            continue;
        auto const rest = text.substr(at + prefix.size());
        auto const blank = rest.find(' ');
        results[rest.substr(0, blank)] = std::strtod(rest.c_str() + blank + 1, nullptr);
    }
    // The page closes window "main" once it is done, which ends the host; pclose waits for that.
    pclose(pipe);
    return results;
}

int argument(int argc, char** argv, std::string const& name, int fallback) {
    for (int i = 1; i < argc; ++i) {
        std::string const text = argv[i];
        if (text.starts_with("--" + name + "="))
            return std::atoi(text.c_str() + name.size() + 3);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::printf("bridge_roundtrip_bench: no X server (DISPLAY unset); run it under xvfb-run\n");
        return 0;
    }
    int const count = argument(argc, argv, "count", 2000);
    int const rounds = argument(argc, argv, "rounds", 5);
    auto const results = measure(count, rounds);
    char const* const names[] = {"raw-sequential", "invoke-sequential", "raw-pipelined", "invoke-pipelined",
                                 "distinct-pipelined"};
    for (char const* name : names) {
        if (!results.contains(name)) {
            std::printf("bridge_roundtrip_bench: the page reported no %s time\n", name);
            return 1;
        }
    }
    std::printf("round trips measured in the page, %d calls per measurement, median of %d rounds:\n", count, rounds);
    for (char const* name : names)
        std::printf("  %-20s %8.4f ms per call\n", name, results.at(name));
    double const sequential = results.at("invoke-sequential") / results.at("raw-sequential");
    // Throughput is the inverse of the time per call.
    double const pipelined = results.at("raw-pipelined") / results.at("invoke-pipelined");
    std::printf("\nratios (measured / baseline in this run):\n");
    std::printf("%-52s %6.3f  (target <= 1.15)\n", "invoke / raw round trip, sequential (time)", sequential);
    std::printf("%-52s %6.3f  (target >= 0.9)\n", "invoke / raw round trip, pipelined (throughput)", pipelined);
    // How much of that the engine's cost of a script text it has not seen before explains: every reply
    // names its own callback, so no reply text repeats.
    std::printf("%-52s %6.3f\n", "raw, distinct scripts / raw, pipelined (throughput)",
                results.at("raw-pipelined") / results.at("distinct-pipelined"));
    std::printf("%-52s %6.3f\n", "invoke / raw, distinct scripts, pipelined (throughput)",
                results.at("distinct-pipelined") / results.at("invoke-pipelined"));
    return 0;
}
