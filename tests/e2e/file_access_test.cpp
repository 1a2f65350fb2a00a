// File access through the real host, attacked from the page: files that must not be waited on or read
// whole, through Fs and through the asset protocol; messages that used to leave a call pending or
// overflow the stack; and the host's memory while it reads a 64 MiB file. One host serves every test.
#include "tests/e2e/support/page_driver.h"
#include "tests/unit/support/hostile_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace host::testing {
namespace {

using nlohmann::json;

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKiB(pid_t pid, std::string const& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The processor time the main thread of `pid` has used so far, in milliseconds (user and system).
long mainThreadMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

// The page keeps one Fs call in flight at a time while `work` runs and reports the longest round trip:
// each goes through the host's main thread twice, so a stalled main thread shows there.
std::string withPings(std::string const& work) {
    return R"(
        let pinging = true, longest = 0, pings = 0;
        const pinger = (async () => {
          while (pinging) {
            const started = performance.now();
            await window.__HOST__.fs.exists("driver", { baseDir: "$HOME" });
            longest = Math.max(longest, performance.now() - started);
            ++pings;
          }
        })();
        const result = await (async () => {)" +
           work + R"(})();
        pinging = false;
        await pinger;
        return { result, longest, pings };)";
}

class FileAccess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_page = PageDriver::start().release(); }
    static void TearDownTestSuite() {
        delete s_page;
        s_page = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_page, nullptr) << "the driver page never became ready"; }

    static std::string inHome(std::string const& name) { return (s_page->home() / name).string(); }

    static PageDriver* s_page;
};

PageDriver* FileAccess::s_page = nullptr;

// Each attack fails at once, through Fs with its refusal text and through the asset protocol as a failed
// load, while the host keeps answering; a regular file next to them is served. The asset protocol streams
// its bodies, so the large files are served there (the page takes the answer and aborts the load).
TEST_F(FileAccess, SpecialAndOversizedFilesFailFastThroughFsAndTheAssetProtocol) {
    ASSERT_TRUE(makeFifo(inHome("fifo")));
    ASSERT_TRUE(makeSocketFile(inHome("socket")));
    ASSERT_TRUE(makeSparseFile(inHome("two-gib.bin"), std::uint64_t{2} << 30));
    ASSERT_TRUE(makeSparseFile(inHome("over-limit.bin"), (std::uint64_t{256} << 20) + 1));
    std::ofstream(inHome("fine.txt")) << "fine";
    json const attacks = {
        {"fifo", inHome("fifo")},
        {"socket", inHome("socket")},
        {"zero", "/dev/zero"},
        {"pagemap", "/proc/self/pagemap"},
        {"twoGib", inHome("two-gib.bin")},
        {"overLimit", inHome("over-limit.bin")},
    };
    auto const answer = s_page->run(withPings(R"(
        const attacks = )" + attacks.dump() + R"(;
        const fs = window.__HOST__.fs;
        const outcome = (promise) => promise.then((value) => "resolved " + (value.length ?? value),
                                                  (error) => "rejected " + error);
        const found = {};
        // Two FIFO reads at once: both Fs workers would be stuck for good if a FIFO were waited on.
        found.fifoTwice = await Promise.all([outcome(fs.readBinaryFile(attacks.fifo)), outcome(fs.readBinaryFile(attacks.fifo))]);
        const large = new Set(["twoGib", "overLimit"]);
        for (const [name, path] of Object.entries(attacks)) {
          found["fs " + name] = await outcome(fs.readBinaryFile(path));
          // The large bodies are not taken: the load is aborted once the answer is in.
          const controller = new AbortController();
          found["asset " + name] = await fetch(window.__HOST__.convertFileSrc(path), { signal: controller.signal }).then(
            async (response) => {
              if (!large.has(name))
                return "status " + response.status + " " + (await response.arrayBuffer()).byteLength;
              controller.abort();
              return "status " + response.status + " " + response.headers.get("Content-Type");
            },
            (error) => "failed " + error);
        }
        found.fine = await fetch(window.__HOST__.convertFileSrc()" +
                                                      json(inHome("fine.txt")).dump() + R"()).then((r) => r.text());
        return found;
    )"));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok) << answer->value;
    json const& found = answer->value["result"];
    std::cout << "file attacks: longest Fs round trip " << answer->value["longest"] << " ms over "
              << answer->value["pings"] << " calls\n";
    EXPECT_EQ(found["fifoTwice"][0], "rejected failed to read file `" + inHome("fifo") + "`: not a regular file (a FIFO)");
    EXPECT_EQ(found["fifoTwice"][1], found["fifoTwice"][0]);
    struct Expected {
        char const* name;
        std::string fsText;     // after "rejected "
        std::string assetText;  // empty: the load fails
    };
    std::string const limit = "more than the limit of 134217728 bytes (128 MiB) for one read";
    std::string const scope = "path not allowed on the configured scope: ";
    Expected const expected[] = {
        {"fifo", "failed to read file `" + inHome("fifo") + "`: not a regular file (a FIFO)", ""},
        {"socket", "failed to read file `" + inHome("socket") + "`: not a regular file (a socket)", ""},
        {"zero", scope + "/dev/zero", ""},
        {"pagemap", scope + "/proc/self/pagemap", ""},
        {"twoGib", "failed to read file `" + inHome("two-gib.bin") + "`: the file has 2147483648 bytes, " + limit,
         "status 200 application/octet-stream"},
        {"overLimit", "failed to read file `" + inHome("over-limit.bin") + "`: the file has 268435457 bytes, " + limit,
         "status 200 application/octet-stream"},
    };
    for (Expected const& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(found["fs " + std::string(e.name)], "rejected " + e.fsText);
        // The engine turns a failed load into its own TypeError.
        if (e.assetText.empty()) {
            EXPECT_EQ(found["asset " + std::string(e.name)].get<std::string>().rfind("failed TypeError", 0), 0u)
                << found["asset " + std::string(e.name)];
        } else {
            EXPECT_EQ(found["asset " + std::string(e.name)], e.assetText);
        }
    }
    EXPECT_EQ(found["fine"], "fine");
}

// The page fetches a 512 MiB file through the asset protocol and counts its bytes as they arrive: the
// body is streamed from the file, so the host's peak resident memory grows by less than 200 MiB meanwhile
// (a whole read would take the file's size), every byte arrives and the host goes on. The engine takes the
// body 8 KiB at a time, each piece through the host's main thread, so this takes tens of seconds on a busy
// machine, and Fs round trips made meanwhile wait behind those pieces (printed, not a bound here).
TEST_F(FileAccess, StreamingAHalfGiBAssetKeepsTheHostsMemoryBounded) {
    std::uint64_t const size = std::uint64_t{512} << 20;
    ASSERT_TRUE(makeSparseFile(inHome("half-gib.bin"), size));
    {
        std::fstream file(inHome("half-gib.bin"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(size - 4));
        file << "last";
    }
    pid_t const pid = s_page->host().pid();
    // Writing 5 to clear_refs starts the peak resident memory (VmHWM) again from what is resident now.
    {
        std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
        clear << "5";
        clear.flush();
        ASSERT_TRUE(clear.good()) << "cannot reset the host's peak memory";
    }
    long const before = statusKiB(pid, "VmRSS");
    long const cpuBefore = mainThreadMs(pid);
    ASSERT_GT(before, 0);
    auto const started = std::chrono::steady_clock::now();
    auto const answer = s_page->answer(s_page->send(withPings(R"(
        const response = await fetch(window.__HOST__.convertFileSrc()" +
                                                 json(inHome("half-gib.bin")).dump() + R"());
        const reader = response.body.getReader();
        let length = 0, tail = [];
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          length += value.length;
          tail = tail.concat(Array.from(value.slice(-4))).slice(-4);
        }
        return { status: response.status, type: response.headers.get("Content-Type"), length,
                 tail: String.fromCharCode(...tail) };
    )")), std::chrono::minutes(4));
    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok) << answer->value;
    long const peak = statusKiB(pid, "VmHWM");
    long const cpu = mainThreadMs(pid) - cpuBefore;
    json const& result = answer->value["result"];
    EXPECT_EQ(result["status"], 200);
    EXPECT_EQ(result["type"], "application/octet-stream");
    EXPECT_EQ(result["length"], size);
    EXPECT_EQ(result["tail"], "last");
    std::cout << "512 MiB asset stream: host RSS before " << before / 1024 << " MiB, peak " << peak / 1024
              << " MiB (growth " << (peak - before) / 1024 << " MiB); " << seconds
              << " s in all; longest Fs round trip meanwhile " << answer->value["longest"] << " ms over "
              << answer->value["pings"] << " calls; host main thread busy for " << cpu
              << " ms of processor time in all\n";
    // For the record: the engine's processes hold what the page has not taken yet.
    {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        for (pid_t child; children >> child;)
            std::cout << "  engine process " << child << ": peak " << statusKiB(child, "VmHWM") / 1024 << " MiB\n";
    }
    EXPECT_LT(peak - before, 200L * 1024L) << "peak growth in KiB";
    EXPECT_FALSE(s_page->host().waitForExit(std::chrono::milliseconds(0)));
}

// A lone surrogate no longer leaves the call pending; a 10 000-deep message gets the reader's report
// instead of overflowing the stack, and the host goes on answering.
TEST_F(FileAccess, MessagesThatUsedToStallOrOverflowAreAnswered) {
    auto const answer = s_page->run(R"(
        const fs = window.__HOST__.fs;
        const surrogate = await fs.exists(")" + inHome("a") + R"(\ud800b").then((v) => "resolved " + v,
                                                                                    (e) => "rejected " + e);
        const reports = [];
        const original = console.error;
        console.error = (text) => { reports.push(String(text)); };
        let deep = [];
        for (let i = 0; i < 10000; ++i) deep = [deep];
        // Never answered: the host can only report the message it could not read.
        window.__HOST__.invoke("host", { __hostModule: "Fs", message: { cmd: "exists", path: "x" }, deep });
        const started = performance.now();
        while (reports.length === 0 && performance.now() - started < 20000)
          await new Promise((resolve) => setTimeout(resolve, 20));
        console.error = original;
        const after = await fs.exists("driver", { baseDir: "$HOME" });
        return { surrogate, reports, after };
    )");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok) << answer->value;
    EXPECT_EQ(answer->value["surrogate"], "resolved false");
    ASSERT_EQ(answer->value["reports"].size(), 1u) << answer->value;
    EXPECT_EQ(answer->value["reports"][0], "JSON error: the message nests arrays and objects deeper than 128 levels");
    EXPECT_EQ(answer->value["after"], true);
    EXPECT_FALSE(s_page->host().waitForExit(std::chrono::milliseconds(0)));
}

// While the page reads a 64 MiB file, the host's peak resident memory grows by less than 1 GiB above
// what it held before (the reply text alone is about 230 MiB here; before the one-pass writer the same
// read took over 3 GB), and the page receives every byte.
TEST_F(FileAccess, ReadingA64MiBFileKeepsTheHostsMemoryBounded) {
    std::size_t const size = std::size_t{64} << 20;
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 4096) % 256);
        std::ofstream(inHome("big.bin"), std::ios::binary) << bytes;
    }
    pid_t const pid = s_page->host().pid();
    long const before = statusKiB(pid, "VmRSS");
    long const cpuBefore = mainThreadMs(pid);
    ASSERT_GT(before, 0);
    // The page's own work on 64 MiB (parsing the reply, making the byte array) is slow on a loaded machine.
    auto const answer = s_page->answer(s_page->send(withPings(R"(
        const bytes = await window.__HOST__.fs.readBinaryFile()" +
                                                 json(inHome("big.bin")).dump() + R"();
        let sum = 0;
        for (let i = 0; i < bytes.length; i += 4093) sum = (sum + bytes[i] * (i % 13)) % 1000003;
        return { length: bytes.length, first: bytes[0], last: bytes[bytes.length - 1], sum };
    )")), std::chrono::minutes(4));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->ok) << answer->value;
    long const peak = statusKiB(pid, "VmHWM");
    long const cpu = mainThreadMs(pid) - cpuBefore;
    json const& result = answer->value["result"];
    EXPECT_EQ(result["length"], size);
    EXPECT_EQ(result["first"], 0);
    EXPECT_EQ(result["last"], ((size - 1) * 7 + (size - 1) / 4096) % 256);
    long expectedSum = 0;
    for (std::size_t i = 0; i < size; i += 4093)
        expectedSum = (expectedSum + static_cast<long>((i * 7 + i / 4096) % 256) * static_cast<long>(i % 13)) % 1000003;
    EXPECT_EQ(result["sum"], expectedSum);
    std::cout << "64 MiB readFile: host RSS before " << before / 1024 << " MiB, peak " << peak / 1024
              << " MiB (growth " << (peak - before) / 1024 << " MiB); longest Fs round trip meanwhile "
              << answer->value["longest"] << " ms over " << answer->value["pings"]
              << " calls; host main thread busy for " << cpu << " ms of processor time in all\n";
    EXPECT_LT(peak - before, 1024L * 1024L) << "peak growth in KiB";
}

} // namespace
} // namespace host::testing
