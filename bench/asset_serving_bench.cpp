// Serving cost of large embedded assets. serveAsset decodes through 4096-byte windows into a buffer that
// grows with realloc; its baseline is one libbrotli call decoding the same stream into a buffer allocated
// beforehand. Also the table lookup beside a std::unordered_map. The data is made at start: minified
// script text of about 4.5 MB and a WebAssembly-like module of about 7 MB, compressed with the qualities
// the generator picks for them (11 for scripts, 9 for large binaries).
#include "host/assets/asset_table.h"
#include "host/assets/serve_asset.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using host::assets::AssetEntry;
using host::assets::AssetTable;
using host::assets::StoredAsset;

constexpr std::size_t kScriptBytes = 4'531'245;
constexpr std::size_t kModuleBytes = 7'004'684;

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

struct Fixture {
    std::unique_ptr<AssetTable> table;
    std::vector<unsigned char> scriptStream;
    std::vector<unsigned char> moduleStream;
    std::vector<std::string> keys;
};

Fixture const& fixture() {
    static Fixture const made = [] {
        Fixture f;
        std::fprintf(stderr, "making and compressing the benchmark data...\n");
        f.scriptStream = compress(makeScript(kScriptBytes), 11, BROTLI_MODE_TEXT);
        f.moduleStream = compress(makeModule(kModuleBytes), 9, BROTLI_MODE_GENERIC);
        std::fprintf(stderr, "script %zu -> %zu bytes, module %zu -> %zu bytes\n", kScriptBytes, f.scriptStream.size(),
                     kModuleBytes, f.moduleStream.size());
        f.keys = makeKeys();
        std::vector<StoredAsset> assets;
        std::vector<unsigned char> const small =
            compress("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 11, BROTLI_MODE_TEXT);
        for (auto const& key : f.keys) {
            if (key == "/main.dart.js")
                assets.push_back({key, f.scriptStream});
            else if (key == "/canvaskit/canvaskit.wasm")
                assets.push_back({key, f.moduleStream});
            else
                assets.push_back({key, small});
        }
        f.table = std::make_unique<AssetTable>(std::move(*AssetTable::create(std::move(assets))));
        return f;
    }();
    return made;
}

void serve(benchmark::State& state, std::string_view address, std::size_t decodedSize) {
    AssetTable const& table = *fixture().table;
    for (auto _ : state) {
        auto response = host::assets::serveAsset(table, address);
        if (!response || response->body.size() != decodedSize)
            state.SkipWithError("wrong response");
        benchmark::DoNotOptimize(response->body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decodedSize));
}

void oneShot(benchmark::State& state, std::vector<unsigned char> const& stream, std::size_t decodedSize) {
    std::vector<unsigned char> output(decodedSize);
    for (auto _ : state) {
        std::size_t size = output.size();
        if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, output.data()) !=
                BROTLI_DECODER_RESULT_SUCCESS ||
            size != decodedSize)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decodedSize));
}

void BM_ServeScript(benchmark::State& state) {
    serve(state, "kelsor://localhost/main.dart.js", kScriptBytes);
}
void BM_OneShotScript(benchmark::State& state) {
    oneShot(state, fixture().scriptStream, kScriptBytes);
}
void BM_ServeModule(benchmark::State& state) {
    serve(state, "kelsor://localhost/canvaskit/canvaskit.wasm", kModuleBytes);
}
void BM_OneShotModule(benchmark::State& state) {
    oneShot(state, fixture().moduleStream, kModuleBytes);
}

void BM_TableLookup(benchmark::State& state) {
    auto const& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.table->find(f.keys[i]));
        i = i + 1 == f.keys.size() ? 0 : i + 1;
    }
}

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

void BM_UnorderedMapLookup(benchmark::State& state) {
    auto const& f = fixture();
    std::unordered_map<std::string, AssetEntry const*, TransparentHash, std::equal_to<>> map;
    for (auto const& entry : f.table->entries())
        map.emplace(std::string(entry.key), &entry);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(std::string_view(f.keys[i])));
        i = i + 1 == f.keys.size() ? 0 : i + 1;
    }
}

BENCHMARK(BM_ServeScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OneShotScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ServeModule)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OneShotModule)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableLookup);
BENCHMARK(BM_UnorderedMapLookup);

// Keeps each benchmark's time per iteration so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(std::vector<Run> const& runs) override {
        for (auto const& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(std::string const& label, std::string const& measured, std::string const& baseline,
                    char const* target) const {
        auto const m = m_times.find(measured);
        auto const b = m_times.find(baseline);
        if (m == m_times.end() || b == m_times.end() || b->second == 0)
            return;
        std::printf("%-52s %6.3f  %s\n", label.c_str(), m->second / b->second, target);
    }

  private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (measured / baseline in this run):\n");
    reporter.printRatio("serve 4.5 MB script / one-shot decode", "BM_ServeScript/min_time:2.000",
                        "BM_OneShotScript/min_time:2.000", "(target <= 1.1)");
    reporter.printRatio("serve 7 MB module / one-shot decode", "BM_ServeModule/min_time:2.000",
                        "BM_OneShotModule/min_time:2.000", "(target <= 1.1)");
    reporter.printRatio("table lookup / std::unordered_map lookup", "BM_TableLookup", "BM_UnorderedMapLookup", "");
    benchmark::Shutdown();
    return 0;
}
