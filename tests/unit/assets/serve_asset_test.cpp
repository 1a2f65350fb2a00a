/*
 * Tests serveAsset, which answers a request address from an AssetTable. The first test uses the
 * table generated from the fixture folder and compares each body with the file on disk, the
 * headers, and the stderr line written for a miss. The later tests build small tables with
 * AssetTable::create from streams made by compressed. A missed path is tried as path.html, then as
 * its folder's index.html, then falls back to the start page. html bodies get invalid bytes
 * replaced, a stream that fails to decode counts as missing, and only a missing start page makes
 * the call fail.
 */
#include "host/assets/serve_asset.h"

#include "host/platform_api/app_origin.h"
#include "host_fixture_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace host::assets {
namespace {

// The folder the generator embedded, so a file read from here holds the exact bytes a served body
// must equal.
constexpr char kFrontEnd[] = HOST_FIXTURES_DIR "/assets/frontend";

// Keys begin with '/', so appending one to the folder name gives the file's path.
std::string readFrontEndFile(std::string_view key) {
    std::ifstream file(std::string(kFrontEnd) + std::string(key), std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << key;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the body into a string so EXPECT_EQ can compare it with file contents and print both on
// failure.
std::string bodyText(AssetResponse const& response) {
    return {reinterpret_cast<char const*>(response.body.data()), response.body.size()};
}

// One line per miss, naming the decoded request path and its .html candidate. The "docs" and
// "assets" rows show the line is the same even when the body finally comes from a folder's index
// page or the start page.
std::string fallbackLine(std::string_view requestPath) {
    return "Asset `" + std::string(requestPath) + "` not found; fallback to " + std::string(requestPath) + ".html\n";
}

// The headers vector comparison is order-sensitive, so Content-Type must come first, and its value
// must match the separate contentType field.
void expectHeaders(AssetResponse const& response, std::string_view contentType) {
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    EXPECT_EQ(response.contentType, contentType);
    // Exactly these two: no Content-Security-Policy (none is configured) and nothing else from the host.
    std::vector<std::pair<std::string, std::string>> const expected = {
        {"Content-Type", std::string(contentType)},
        {"Access-Control-Allow-Origin", std::string(platform_api::kAppOrigin)},
    };
    EXPECT_EQ(response.headers, expected);
}

// Every row is served from the table that the generator made of the fixture folder, so these cases test
// the generated keys, streams and decoding together with the serving rules.
TEST(ServeAsset, AnswersRequestAddressesWithFallbacksAndOneDiagnostic) {
    struct Case {
        std::string_view name, address;
        std::string_view servedKey; // the fixture file whose bytes make the body
        std::string_view contentType;
        std::string_view missedPath; // the request path in the diagnostic line; empty: no line
    };
    // The type follows the request path even when the body comes from a fallback key: readme.txt
    // served from readme.txt.html is text/plain. A fall back to the start page is text/html. A
    // letter-case difference is a miss. A request to another host gets the start page with no line
    // at all, and a request with invalid encoded bytes logs the path with U+FFFD.
    constexpr Case kCases[] = {
        {"bare origin", "kelsor://localhost", "/index.html", "text/html", ""},
        {"root", "kelsor://localhost/", "/index.html", "text/html", ""},
        {"start page", "kelsor://localhost/index.html", "/index.html", "text/html", ""},
        {"query ignored", "kelsor://localhost/version.json?v=1700000000", "/version.json", "application/json", ""},
        {"fragment ignored", "kelsor://localhost/flutter_service_worker.js#x", "/flutter_service_worker.js",
         "text/javascript", ""},
        {"query and fragment", "kelsor://localhost/flutter_service_worker.js?v=3#top", "/flutter_service_worker.js",
         "text/javascript", ""},
        {"folder without page", "kelsor://localhost/assets", "/index.html", "text/html", "assets"},
        {"folder without page, trailing slash", "kelsor://localhost/assets/", "/index.html", "text/html", "assets"},
        {"page found by .html", "kelsor://localhost/about", "/about.html", "text/html", "about"},
        {"folder found by its index page", "kelsor://localhost/docs", "/docs/index.html", "text/html", "docs"},
        {".html before the folder's page", "kelsor://localhost/guide", "/guide.html", "text/html", "guide"},
        {"trailing slash still takes .html first", "kelsor://localhost/guide/", "/guide.html", "text/html", "guide"},
        {"type from the request path, not the fallback key", "kelsor://localhost/readme.txt", "/readme.txt.html",
         "text/plain", "readme.txt"},
        {"folder with slash found by its index page", "kelsor://localhost/docs/", "/docs/index.html", "text/html",
         "docs"},
        {"missing image gets the start page as html", "kelsor://localhost/assets/missing.png", "/index.html",
         "text/html", "assets/missing.png"},
        {"letter case is a miss", "kelsor://localhost/Favicon.png", "/index.html", "text/html", "Favicon.png"},
        {"percent-encoded slash", "kelsor://localhost/canvaskit%2Fcanvaskit.wasm", "/canvaskit/canvaskit.wasm",
         "application/wasm", ""},
        {"doubled separators", "kelsor://localhost//canvaskit//canvaskit.wasm", "/canvaskit/canvaskit.wasm",
         "application/wasm", ""},
        {"backslash", "kelsor://localhost/canvaskit\\canvaskit.wasm", "/canvaskit/canvaskit.wasm", "application/wasm",
         ""},
        {"dot step", "kelsor://localhost/./flutter.js", "/flutter.js", "text/javascript", ""},
        {"inner dot step", "kelsor://localhost/canvaskit/./canvaskit.js", "/canvaskit/canvaskit.js", "text/javascript",
         ""},
        {"parent step is not resolved", "kelsor://localhost/docs/../about.html", "/index.html", "text/html",
         "docs/../about.html"},
        {"encoded space", "kelsor://localhost/with%20space.txt", "/with space.txt", "text/plain", ""},
        {"encoded two-byte character", "kelsor://localhost/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain", ""},
        {"decoded invalid UTF-8", "kelsor://localhost/caf%C3.txt", "/index.html", "text/html", "caf\xEF\xBF\xBD.txt"},
        {"another host under the scheme", "kelsor://cdn.localhost/flutter.js", "/index.html", "text/html", ""},
        {"png", "kelsor://localhost/favicon.png", "/favicon.png", "image/png", ""},
        {"svg with an XML declaration", "kelsor://localhost/modal/dark/apple_logo.svg", "/modal/dark/apple_logo.svg",
         "image/svg+xml", ""},
        {"otf", "kelsor://localhost/assets/fonts/MaterialIcons-Regular.otf", "/assets/fonts/MaterialIcons-Regular.otf",
         "application/font-sfnt", ""},
        {"ttf", "kelsor://localhost/assets/packages/cupertino_icons/assets/CupertinoIcons.ttf",
         "/assets/packages/cupertino_icons/assets/CupertinoIcons.ttf", "application/font-sfnt", ""},
        {"NOTICES", "kelsor://localhost/assets/NOTICES", "/assets/NOTICES", "text/html", ""},
        {"symbols", "kelsor://localhost/canvaskit/canvaskit.js.symbols", "/canvaskit/canvaskit.js.symbols", "text/html",
         ""},
        {"shader", "kelsor://localhost/assets/shaders/ink_sparkle.frag", "/assets/shaders/ink_sparkle.frag",
         "text/html", ""},
        {"bin", "kelsor://localhost/assets/AssetManifest.bin", "/assets/AssetManifest.bin", "application/octet-stream",
         ""},
        {"bin.json", "kelsor://localhost/assets/AssetManifest.bin.json", "/assets/AssetManifest.bin.json",
         "application/json", ""},
        {"module script", "kelsor://localhost/module.mjs", "/module.mjs", "text/javascript", ""},
        {"empty file", "kelsor://localhost/empty.txt", "/empty.txt", "text/plain", ""},
    };
    AssetTable const& table = fixture::embeddedAssetTable();
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        // stderr is captured around this one call only, so the compared text is exactly what this
        // request wrote.
        testing::internal::CaptureStderr();
        auto response = serveAsset(table, c.address);
        std::string const diagnostics = testing::internal::GetCapturedStderr();
        // ASSERT stops the loop on a failed response, because the checks below would read a value
        // that is not there; the error text is printed to explain it.
        ASSERT_TRUE(response) << response.error().text;
        expectHeaders(*response, c.contentType);
        EXPECT_EQ(bodyText(*response), readFrontEndFile(c.servedKey));
        // An empty missedPath marks a direct hit, which must write nothing.
        EXPECT_EQ(diagnostics, c.missedPath.empty() ? std::string() : fallbackLine(c.missedPath));
    }
}

// Stored streams for tables built in memory; the table itself only decodes.
std::vector<unsigned char> compressed(std::string_view text) {
    // The buffer is Brotli's worst-case bound plus 16 bytes. BrotliEncoderCompress updates size to
    // the bytes written, and resize trims the vector to that. Quality 5 and window 22 are passed,
    // the same window the generated streams are checked for.
    std::vector<unsigned char> stream(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = stream.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<uint8_t const*>(text.data()), &size, stream.data()));
    stream.resize(size);
    return stream;
}

// The expected body shows every ill-formed run of the page replaced by U+FFFD while the valid
// two-byte sequence stays. The second half stores the raw bytes under a .txt key and expects them
// back byte for byte.
TEST(ServeAsset, ServesPagesAsTextWithReplacementCharacters) {
    auto response = serveAsset(fixture::embeddedAssetTable(), "kelsor://localhost/broken-text.html");
    ASSERT_TRUE(response);
    expectHeaders(*response, "text/html");
    EXPECT_EQ(bodyText(*response), "<!DOCTYPE html>\n<p>a\xEF\xBF\xBD"
                                   "b\xEF\xBF\xBD"
                                   "c\xEF\xBF\xBD\xEF\xBF\xBD"
                                   "d \xC3\xA9</p>\n");

    // The same bytes outside a page are served untouched.
    auto const broken = readFrontEndFile("/broken-text.html");
    // index.html is included so the table has a start page. broken.txt is an exact key, so it is a
    // direct hit with no fallback.
    auto plain = AssetTable::create(
        {StoredAsset{"/broken.txt", compressed(broken)}, StoredAsset{"/index.html", compressed("<!DOCTYPE html>")}});
    ASSERT_TRUE(plain);
    auto text = serveAsset(*plain, "kelsor://localhost/broken.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(bodyText(*text), broken);
}

// A stream that fails to decode is handled like an absent key: the request falls through to the
// start page and writes the same diagnostic line.
TEST(ServeAsset, TreatsACorruptStreamAsAMissingKey) {
    std::vector<unsigned char> corrupt = compressed("console.log('never served');");
    // Brotli streams carry no checksum: cutting the stream short is what makes it fail for certain.
    corrupt.resize(corrupt.size() - 1);
    // Two failing entries: a valid stream missing its last byte, and four bytes that the test
    // expects never to decode. index.html decodes, so both requests still end at the start page.
    auto table = AssetTable::create({
        StoredAsset{"/index.html", compressed("<!DOCTYPE html><title>start</title>")},
        StoredAsset{"/broken.js", corrupt},
        StoredAsset{"/garbage.js", {0xFF, 0xFF, 0xFF, 0xFF}},
    });
    ASSERT_TRUE(table);
    for (std::string_view name : {"broken.js", "garbage.js"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        auto response = serveAsset(*table, "kelsor://localhost/" + std::string(name));
        std::string const diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(response);
        expectHeaders(*response, "text/html");
        EXPECT_EQ(bodyText(*response), "<!DOCTYPE html><title>start</title>");
        EXPECT_EQ(diagnostics, fallbackLine(name));
    }
}

// Only when the fallback chain ends without a decodable start page does serveAsset return an
// error, NotFound with kNoAssetText. The diagnostic line is written first, so a root request names
// index.html and index.html.html.
TEST(ServeAsset, FailsWhenEvenTheStartPageIsMissing) {
    struct Case {
        std::string_view name;
        std::vector<StoredAsset> assets;
        std::string_view address, diagnostics;
    };
    std::vector<unsigned char> corruptPage = compressed("<!DOCTYPE html>");
    // Brotli streams carry no checksum: cutting the stream short is what makes it fail for certain.
    corruptPage.resize(corruptPage.size() - 2);
    // An empty table is still created successfully, so the failure here comes from serveAsset and
    // not from create.
    Case cases[] = {
        {"empty table, start page requested",
         {},
         "kelsor://localhost/",
         "Asset `index.html` not found; fallback to index.html.html\n"},
        {"empty table, missing file",
         {},
         "kelsor://localhost/app.js",
         "Asset `app.js` not found; fallback to app.js.html\n"},
        {"corrupt start page",
         {StoredAsset{"/index.html", corruptPage}},
         "kelsor://localhost",
         "Asset `index.html` not found; fallback to index.html.html\n"},
    };
    // c is non-const so its assets can be moved into create; each case's vector is used once.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = AssetTable::create(std::move(c.assets));
        ASSERT_TRUE(table);
        testing::internal::CaptureStderr();
        auto response = serveAsset(*table, c.address);
        std::string const diagnostics = testing::internal::GetCapturedStderr();
        // The error kind and text are both checked to tell this failure from other errors
        // serveAsset could return.
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, ErrorKind::NotFound);
        EXPECT_EQ(response.error().text, kNoAssetText);
        EXPECT_EQ(diagnostics, c.diagnostics);
    }
}

} // namespace
} // namespace host::assets
