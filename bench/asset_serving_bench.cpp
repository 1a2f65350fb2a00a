// Serving cost of large embedded assets, against a baseline measured in the same run: one libbrotli call
// decoding the same stream into a buffer of exactly the decoded size. Both sides allocate a fresh buffer on
// every call and free it again, and the sides alternate (which goes first alternates too) through several
// rounds, so that a change of the machine's load touches both. Also the table lookup beside a
// std::unordered_map, for information.
//
//     build-rel/asset_serving_bench [rounds]
//
// The data is made at start: a highly compressible script of the size of a compiled front end (about
// 4.5 MB that Brotli at quality 11 shrinks about 11:1), minified script text of the same size that
// compresses less, and a WebAssembly-like module of about 7 MB, compressed with the qualities the
// generator picks for them (11 for scripts, 9 for large binaries). The goal: serving each within 1.1 times
// the one-shot decode.
#include "bench/support/measuring.h"
#include "host/assets/asset_table.h"
#include "host/assets/serve_asset.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using host::bench::loadAverage;
using host::bench::median;

using host::assets::AssetEntry;
using host::assets::AssetTable;
using host::assets::StoredAsset;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kScriptBytes = 4'531'245;
constexpr std::size_t kModuleBytes = 7'004'684;
constexpr double kGoal = 1.1;
constexpr int kDefaultRounds = 15;
constexpr int kCallsPerTurn = 4;

// Minified script in the style of compiled front ends: short identifiers of Zipf-like frequency, keywords,
// numbers and string literals, in nested function bodies.
std::string makeScript(std::size_t size) {
    std::mt19937 random(1);
    std::vector<std::string> names;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$_";
    for (int i = 0; i < 6000; ++i) {
        std::string name(1, kLetters[random() % kLetters.size()]);
        for (int length = 1 + static_cast<int>(random() % 4); length > 0; --length)
            name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
        names.push_back(name);
    }
    std::vector<double> weights;
    for (std::size_t i = 0; i < names.size(); ++i)
        weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    auto name = [&]() -> std::string const& { return names[static_cast<std::size_t>(pick(random))]; };
    constexpr std::string_view kStatements[] = {
        "if(%==null)return %;",
        "%=%.%(%,%);",
        "for(%=0;%<%.length;++%)%.push(%[%]);",
        "return new %.%(%,%);",
        "%.prototype.%=function(%){return this.%(%)};",
        "throw %.%(\"%\");",
        "%=%+%|0;",
        "switch(%){case 0:%();break}",
        "var %=%.%;",
        "%.%(\"%\",%);",
        "if(!(%>=%))%=%;else %=%;",
    };
    std::string script = "(function dartProgram(){";
    while (script.size() < size) {
        script += "function " + name() + "(" + name() + "," + name() + "){";
        for (int count = 1 + static_cast<int>(random() % 8); count > 0; --count) {
            for (char c : kStatements[random() % std::size(kStatements)]) {
                if (c == '%')
                    script += random() % 7 == 0 ? std::to_string(random() % 4096) : name();
                else
                    script.push_back(c);
            }
        }
        script += "}\n";
    }
    script.resize(size);
    return script;
}

// A module header followed by function bodies. Compiled code repeats idioms (load, add, store, call), so
// bodies are built from a pool of instruction sequences of skewed frequency, each with fresh immediates
// now and then: opcodes with LEB128 immediates, as in a real module.
std::string makeModule(std::size_t size) {
    std::mt19937 random(2);
    std::discrete_distribution<int> opcode({30, 18, 12, 9, 7, 6, 5, 4, 3, 3, 2, 1});
    constexpr unsigned char kOpcodes[] = {0x20, 0x21, 0x41, 0x28, 0x36, 0x6A, 0x10, 0x0D, 0x02, 0x0B, 0x45, 0x71};
    auto leb128 = [](std::string& out, std::uint32_t value) {
        do {
            unsigned char byte = value & 0x7F;
            value >>= 7;
            out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
        } while (value);
    };
    auto instruction = [&](std::string& out) {
        unsigned char const code = kOpcodes[opcode(random)];
        out.push_back(static_cast<char>(code));
        if (code == 0x20 || code == 0x21) {
            leb128(out, random() % 24);
        } else if (code == 0x41) {
            leb128(out, random() % 3 == 0 ? random() : random() % 256);
        } else if (code == 0x28 || code == 0x36) {
            leb128(out, 2);
            leb128(out, random() % 64 * 4);
        } else if (code == 0x10) {
            leb128(out, random() % 3000);
        }
    };
    std::vector<std::string> idioms(2000);
    for (auto& idiom : idioms) {
        for (int count = 2 + static_cast<int>(random() % 12); count > 0; --count)
            instruction(idiom);
    }
    std::vector<double> weights;
    for (std::size_t i = 0; i < idioms.size(); ++i)
        weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());

    std::string module("\0asm\x01\0\0\0", 8);
    while (module.size() < size) {
        if (random() % 3 != 0)
            instruction(module);
        else
            module += idioms[pick(random)];
    }
    module.resize(size);
    return module;
}

std::vector<unsigned char> compress(std::string const& content, int quality, BrotliEncoderMode mode) {
    std::vector<unsigned char> stream(BrotliEncoderMaxCompressedSize(content.size()));
    std::size_t size = stream.size();
    if (!BrotliEncoderCompress(quality, 22, mode, content.size(), reinterpret_cast<uint8_t const*>(content.data()),
                               &size, stream.data()))
        std::abort();
    stream.resize(size);
    return stream;
}

// Keys shaped like a front-end build's: 153 of them, many under long shared prefixes.
std::vector<std::string> makeKeys() {
    std::vector<std::string> keys = {"/index.html",
                                     "/main.dart.js",
                                     "/canvaskit/canvaskit.wasm",
                                     "/flutter.js",
                                     "/flutter_bootstrap.js",
                                     "/flutter_service_worker.js",
                                     "/manifest.json",
                                     "/version.json",
                                     "/favicon.png",
                                     "/assets/NOTICES",
                                     "/assets/FontManifest.json"};
    constexpr std::string_view kFolders[] = {"dark/", "light/", "help/", "icons/", "png/", "png/2.0x/"};
    for (int i = 0; keys.size() < 153; ++i) {
        keys.push_back("/assets/packages/reown_appkit/lib/modal/assets/" + std::string(kFolders[i % 6]) + "icon_" +
                       std::to_string(i) + ".svg");
    }
    return keys;
}

// A compiled front end that compresses well: most of it is a few hundred function bodies, each used again
// and again under another name with a few other identifiers, as a compiler's output repeats its runtime
// helpers, closures and class boilerplate.
std::string makeCompressibleScript(std::size_t size) {
    std::mt19937 random(3);
    auto identifier = [&] {
        std::string name(1, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$_"[random() % 54]);
        for (int length = 1 + static_cast<int>(random() % 3); length > 0; --length)
            name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
        return name;
    };
    std::vector<std::string> names(900);
    for (auto& name : names)
        name = identifier();
    constexpr std::string_view kStatements[] = {
        "if(%==null)return %;",
        "%=%.%(%,%);",
        "for(%=0;%<%.length;++%)%.push(%[%]);",
        "return new A.%(%,%);",
        "t1=this.%;t1.toString;",
        "throw A.wrapException(A.%(\"%\"));",
        "%=%+%|0;",
        "s.$ti._eval$1(\"~(1)\")._as(%);",
        "var %=this.%,%=%.%;",
        "return A._asStringQ(%);",
        "if(!(%>=0))return A.ioore(%,%);",
    };
    // The bodies: '@' marks the places that take another identifier at each use.
    std::vector<std::string> bodies(400);
    for (auto& body : bodies) {
        for (int count = 2 + static_cast<int>(random() % 6); count > 0; --count) {
            for (char c : kStatements[random() % std::size(kStatements)]) {
                if (c == '%')
                    body += random() % 8 == 0 ? std::string("@") : names[random() % names.size()];
                else
                    body.push_back(c);
            }
        }
    }
    std::vector<double> weights;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::string script = "(function dartProgram(){";
    while (script.size() < size) {
        script += names[random() % names.size()] + "(" + names[random() % names.size()] + "){";
        for (char c : bodies[pick(random)]) {
            if (c == '@')
                script += names[random() % names.size()];
            else
                script.push_back(c);
        }
        script += "},\n";
    }
    script.resize(size);
    return script;
}

struct Subject {
    std::string label;
    std::string key;
    std::vector<unsigned char> stream;
    std::size_t decodedSize;
};

struct Fixture {
    std::unique_ptr<AssetTable> table;
    std::vector<Subject> subjects;
    std::vector<std::string> keys;
};

Fixture makeFixture() {
    Fixture f;
    std::fprintf(stderr, "making and compressing the benchmark data (quality 11 takes a while)...\n");
    auto add = [&](std::string label, std::string key, std::string const& content, int quality,
                   BrotliEncoderMode mode) {
        f.subjects.push_back({std::move(label), std::move(key), compress(content, quality, mode), content.size()});
    };
    add("compressible script", "/main.dart.js", makeCompressibleScript(kScriptBytes), 11, BROTLI_MODE_TEXT);
    add("minified script", "/other.dart.js", makeScript(kScriptBytes), 11, BROTLI_MODE_TEXT);
    add("module", "/canvaskit/canvaskit.wasm", makeModule(kModuleBytes), 9, BROTLI_MODE_GENERIC);

    f.keys = makeKeys();
    f.keys.push_back("/other.dart.js");
    std::vector<StoredAsset> assets;
    std::vector<unsigned char> const small =
        compress("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 11, BROTLI_MODE_TEXT);
    for (auto const& key : f.keys) {
        auto const subject =
            std::find_if(f.subjects.begin(), f.subjects.end(), [&](Subject const& s) { return s.key == key; });
        assets.push_back({key, subject != f.subjects.end() ? subject->stream : small});
    }
    f.table = std::make_unique<AssetTable>(std::move(*AssetTable::create(std::move(assets))));
    return f;
}


// The mean time of one call over `calls` calls, in milliseconds.
double timeCalls(int calls, std::function<void()> const& call) {
    auto const started = Clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count() / calls;
}


struct Comparison {
    double measured; // median over the rounds
    double baseline;
    double ratio; // median of the rounds' ratios
};

// Runs the two sides in alternation: in even rounds the measured side first, in odd ones the baseline.
Comparison compare(int rounds, int calls, std::function<void()> const& measured, std::function<void()> const& baseline) {
    measured();
    baseline();
    std::vector<double> measuredTimes, baselineTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        double m = 0, b = 0;
        if (round % 2 == 0) {
            m = timeCalls(calls, measured);
            b = timeCalls(calls, baseline);
        } else {
            b = timeCalls(calls, baseline);
            m = timeCalls(calls, measured);
        }
        measuredTimes.push_back(m);
        baselineTimes.push_back(b);
        ratios.push_back(m / b);
    }
    return {median(measuredTimes), median(baselineTimes), median(ratios)};
}

bool g_failed = false;

void serveOnce(AssetTable const& table, std::string const& address, std::size_t decodedSize) {
    auto response = host::assets::serveAsset(table, address);
    if (!response || response->body.size() != decodedSize)
        g_failed = true;
    else
        asm volatile("" : : "r"(response->body.data()) : "memory");
}

// The baseline: a fresh block of the exact size, one libbrotli call, the block freed.
void oneShotOnce(std::vector<unsigned char> const& stream, std::size_t decodedSize) {
    auto* block = static_cast<uint8_t*>(std::malloc(decodedSize));
    std::size_t size = decodedSize;
    if (block == nullptr ||
        BrotliDecoderDecompress(stream.size(), stream.data(), &size, block) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != decodedSize)
        g_failed = true;
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace

int main(int argc, char** argv) {
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    Fixture const f = makeFixture();
    AssetTable const& table = *f.table;

    std::string const loadBefore = loadAverage();
    std::printf("asset serving: serveAsset against a one-shot decode into an exact buffer, both allocating a fresh\n"
                "buffer per call; %d alternating rounds of %d calls a side (medians)\n",
                rounds, kCallsPerTurn);
    std::printf("load at start: %s\n\n", loadBefore.c_str());
    std::printf("%-22s %10s %10s %7s %10s %10s %7s  %s\n", "asset", "decoded", "stored", "ratio", "serve ms",
                "one-shot", "ratio", "goal");
    for (auto const& subject : f.subjects) {
        std::string const address = "kelsor://localhost" + subject.key;
        Comparison const c =
            compare(rounds, kCallsPerTurn, [&] { serveOnce(table, address, subject.decodedSize); },
                    [&] { oneShotOnce(subject.stream, subject.decodedSize); });
        std::printf("%-22s %10zu %10zu %6.1f:1 %10.3f %10.3f %7.3f  <= %.1f %s\n", subject.label.c_str(),
                    subject.decodedSize, subject.stream.size(),
                    static_cast<double>(subject.decodedSize) / static_cast<double>(subject.stream.size()), c.measured,
                    c.baseline, c.ratio, kGoal, c.ratio <= kGoal ? "PASS" : "SHORT");
    }

    // For information: the sorted-array lookup beside a hash map, each over every key.
    std::unordered_map<std::string, AssetEntry const*, TransparentHash, std::equal_to<>> map;
    for (auto const& entry : table.entries())
        map.emplace(std::string(entry.key), &entry);
    constexpr int kLookupPasses = 2000;
    Comparison const lookup = compare(
        rounds, 1,
        [&] {
            for (int pass = 0; pass < kLookupPasses; ++pass)
                for (auto const& key : f.keys)
                    asm volatile("" : : "r"(table.find(key)) : "memory");
        },
        [&] {
            for (int pass = 0; pass < kLookupPasses; ++pass)
                for (auto const& key : f.keys)
                    asm volatile("" : : "r"(map.find(std::string_view(key))->second) : "memory");
        });
    double const perLookup = 1e6 / (kLookupPasses * static_cast<double>(f.keys.size()));
    std::printf("\ntable lookup %.1f ns, std::unordered_map %.1f ns: ratio %.3f (no goal)\n", lookup.measured * perLookup,
                lookup.baseline * perLookup, lookup.ratio);
    std::printf("load at end: %s\n", loadAverage().c_str());
    if (g_failed) {
        std::fprintf(stderr, "a call gave a wrong result\n");
        return 1;
    }
    return 0;
}
