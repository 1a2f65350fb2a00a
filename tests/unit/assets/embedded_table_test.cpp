// The tables that the generator made at build time: host_fixture_assets from tests/fixtures/assets/frontend
// and host_embedded_assets from the configured front end, both with the repository's icons.
#include "host/assets/embedded_assets.h"

#include "host_fixture_assets.h"
#include "tools/embed_assets/icon_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host::assets {
namespace {

std::filesystem::path const kFrontEnd = HOST_FIXTURES_DIR "/assets/frontend";

std::string readFile(std::filesystem::path const& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fixture folder as key -> content, read here without the generator's code.
std::map<std::string, std::string> frontEndFiles() {
    std::map<std::string, std::string> files;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(kFrontEnd)) {
        if (entry.is_regular_file())
            files["/" + entry.path().lexically_relative(kFrontEnd).generic_string()] = readFile(entry.path());
    }
    return files;
}

std::string runCommand(std::string const& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr)
        return output;
    char buffer[256];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

TEST(GeneratedTable, HoldsEveryFileOfTheFolderInKeyOrder) {
    AssetTable const& table = fixture::embeddedAssetTable();
    auto const files = frontEndFiles();
    ASSERT_EQ(table.entries().size(), files.size());
    auto expected = files.begin();
    for (auto const& entry : table.entries()) {
        SCOPED_TRACE(std::string(entry.key));
        // std::map orders std::string keys bytewise, as the table must.
        EXPECT_EQ(entry.key, expected->first);
        // The recorded size is the file's, so the entry decodes into a buffer of exactly that size.
        EXPECT_EQ(entry.decodedSize, expected->second.size());
        auto decoded = table.get(entry.key);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(std::string(reinterpret_cast<char const*>(decoded->data()), decoded->size()) == expected->second);
        // Brotli's stream header: window bits 22 are written as the four low bits 1011.
        ASSERT_FALSE(entry.stream.empty());
        EXPECT_EQ(entry.stream[0] & 0x0F, 0x0B);
        ++expected;
    }
}

TEST(GeneratedTable, IdenticalFilesShareOneStream) {
    AssetTable const& table = fixture::embeddedAssetTable();
    std::map<std::string_view, unsigned char const*> streamOfKey;
    for (auto const& entry : table.entries())
        streamOfKey[entry.key] = entry.stream.data();
    EXPECT_EQ(streamOfKey["/favicon.png"], streamOfKey["/assets/assets/icons/app_icon.png"]);
    EXPECT_EQ(streamOfKey["/favicon.png"], streamOfKey["/assets/assets/images/placeholder.png"]);
    EXPECT_EQ(streamOfKey["/modal/dark/apple_logo.svg"], streamOfKey["/modal/light/apple_logo.svg"]);

    // Exactly one stream per distinct content: nothing else is shared.
    std::set<std::string> contents;
    for (auto const& [key, content] : frontEndFiles())
        contents.insert(content);
    std::set<unsigned char const*> streams;
    for (auto const& [key, stream] : streamOfKey)
        streams.insert(stream);
    EXPECT_EQ(streams.size(), contents.size());
}

TEST(GeneratedTable, ScriptHashesMatchAnIndependentSha256InKeyOrder) {
    std::vector<CspHash> expected;
    for (auto const& [key, content] : frontEndFiles()) {
        if (!key.ends_with(".js"))
            continue;
        std::string const path = (kFrontEnd / key.substr(1)).string();
        std::string base64 = runCommand("openssl dgst -sha256 -binary '" + path + "' | base64");
        while (!base64.empty() && base64.back() == '\n')
            base64.pop_back();
        expected.push_back(CspHash{CspHashKind::Script, "'sha256-" + base64 + "'"});
    }
    ASSERT_EQ(expected.size(), 4u) << "the fixture has four .js files besides .mjs and .js.symbols";
    auto const hashes = fixture::embeddedAssetTable().cspHashes("/index.html");
    EXPECT_EQ(hashes, expected);
    for (auto const& hash : hashes)
        EXPECT_EQ(hash.value.size(), 53u);
}

template <typename Icon> std::array<unsigned char, 4> pixelAt(Icon const& icon, std::uint32_t x, std::uint32_t y) {
    std::size_t const at = (std::size_t{y} * icon.width + x) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(GeneratedTable, CarriesTheIconsAsStraightRgbaRowsTopDown) {
    RgbaIcon const window = fixture::embeddedWindowIcon();
    ASSERT_TRUE(checkRgbaIcon(window));
    EXPECT_EQ(window.width, 256u);
    EXPECT_EQ(window.height, 256u);
    EXPECT_EQ(window.rgba.size(), 262144u);

    // The window icon is the 256 x 256 image of icon.ico, which is the image of 128x128@2x.png.
    auto const packaged = embed::decodePng(readFile(HOST_ICONS_DIR "/128x128@2x.png"));
    ASSERT_TRUE(packaged);
    EXPECT_TRUE(window.rgba == packaged->rgba);

    // Red before blue (the keyhole's light colour), transparent corners, and the teal top above the
    // indigo bottom: channel order and row order as the platform layer expects them.
    EXPECT_EQ(pixelAt(window, 128, 109), (std::array<unsigned char, 4>{240, 253, 250, 255}));
    EXPECT_EQ(pixelAt(window, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(window, 255, 255)[3], 0);
    EXPECT_EQ(pixelAt(window, 128, 40)[3], 255);
    EXPECT_GT(pixelAt(window, 128, 40)[1], pixelAt(window, 128, 200)[1] + 40);

    // The tray icon is a view of the read-only data: every call sees the same bytes, none is copied.
    RgbaIconView const tray = fixture::embeddedTrayIcon();
    EXPECT_EQ(fixture::embeddedTrayIcon().rgba.data(), tray.rgba.data());
    EXPECT_EQ(tray.width, 1024u);
    EXPECT_EQ(tray.height, 1024u);
    EXPECT_EQ(tray.rgba.size(), 4194304u);
    EXPECT_EQ(pixelAt(tray, 512, 436), (std::array<unsigned char, 4>{240, 253, 250, 255}));
    RgbaIcon const trayCopy = tray.copy();
    ASSERT_TRUE(checkRgbaIcon(trayCopy));
    EXPECT_TRUE(std::equal(trayCopy.rgba.begin(), trayCopy.rgba.end(), tray.rgba.begin(), tray.rgba.end()));
}

// The table of the configured front end (the stand-in page, or a real front-end build).
TEST(EmbeddedTable, ServesItsStartPageAndDecodesEveryEntry) {
    AssetTable const& table = embeddedAssetTable();
    EXPECT_TRUE(table.find("/index.html") != nullptr);
    for (auto const& entry : table.entries()) {
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_TRUE(table.get(entry.key));
    }
    EXPECT_TRUE(checkRgbaIcon(embeddedWindowIcon()));
    EXPECT_EQ(embeddedWindowIcon().width, 256u);
    EXPECT_EQ(embeddedTrayIcon().width, 1024u);
    EXPECT_EQ(embeddedTrayIcon().rgba.size(), 4194304u);
}

} // namespace
} // namespace host::assets
