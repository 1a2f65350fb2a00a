#include "host/security/local_asset_protocol.h"

#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace host::security {
namespace {

using host::testing::ScratchFolder;

// Each byte outside the kept set becomes '%' plus two upper-case hex digits, the high nibble from
// c >> 4 and the low from c & 15. For example, '/' (0x2F) becomes "%2F" and a space becomes "%20".
// Reading the text as unsigned char keeps bytes at or above 0x80 positive for isalnum and for the
// kHex index.
std::string encodeComponent(std::string_view text) {
    // encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded.
    std::string encoded;
    constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char const c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    return encoded;
}

// Names are compared exactly, including case, and the first match wins; "<absent>" is returned
// when no header has the name.
std::string headerOf(assets::AssetResponse const& response, std::string_view name) {
    for (auto const& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

constexpr char kAppPage[] = "kelsor://localhost/index.html";

class LocalAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.file("pictures/photo one.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
        tree.file("notes/readme.txt", "hello");
        // A lone `**` admits every path.
        auto everything = PathScope::create({"**"});
        ASSERT_TRUE(everything);
        assetScope.emplace(std::move(*everything));
    }
    std::string addressOf(std::string_view relative) const {
        // The whole absolute path, slashes included, is encoded into the one component after the
        // host.
        return "asset://localhost/" + encodeComponent((tree / relative).string());
    }

    ScratchFolder tree;
    std::optional<PathScope> assetScope;
};

TEST_F(LocalAssets, ServesAFileByItsEncodedAbsolutePath) {
    // A query and a fragment after the encoded path do not change which file is served.
    auto response = serveLocalAsset(addressOf("pictures/photo one.png") + "?v=2#top", kAppPage, *assetScope);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->contentType, "image/png");
    EXPECT_EQ(headerOf(*response, "Content-Type"), "image/png");
    // The allowed origin is the app's scheme and host without the page's path.
    EXPECT_EQ(headerOf(*response, "Access-Control-Allow-Origin"), "kelsor://localhost");
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(response->body.data()), response->body.size()),
              std::string("\x89PNG\r\n\x1a\n", 8) + "rest");

    // Written by hand, without encoding the separators, it is the same file.
    auto plain = serveLocalAsset("asset://localhost" + (tree / "notes/readme.txt").string(), kAppPage, *assetScope);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->contentType, "text/plain");
}

TEST_F(LocalAssets, AnswersOnlyPagesOfTheAppOrigin) {
    struct Case {
        char const* name;
        std::string_view page;
        int status;
    };
    // The scheme is matched case-insensitively, while the host must match exactly. An empty port
    // is accepted, but any port number, blob URLs and the "null" origin are refused.
    constexpr Case kCases[] = {
        {"app origin root", "kelsor://localhost/", 200},
        {"app origin without a path", "kelsor://localhost", 200},
        {"app origin with a query", "kelsor://localhost?x=1", 200},
        {"another web site", "https://evil.example/", 403},
        {"app host name as a prefix", "kelsor://localhost.evil.example/", 403},
        {"app host with a port", "kelsor://localhost:8080/", 403},
        {"asset scheme itself", "asset://localhost/", 403},
        {"no page yet", "", 403},
        {"upper-case scheme (the same origin to the engine)", "KELSOR://localhost/", 200},
        {"empty port", "kelsor://localhost:/", 200},
        {"upper-case host", "kelsor://LOCALHOST/", 403},
        {"blob of the app origin", "blob:kelsor://localhost/0c1e", 403},
        {"opaque origin of a sandboxed document", "null", 403},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto response = serveLocalAsset(addressOf("notes/readme.txt"), c.page, *assetScope);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        // The origin header is sent on refusals as well as on successes.
        EXPECT_EQ(headerOf(*response, "Access-Control-Allow-Origin"), "kelsor://localhost");
        if (c.status == 403) {
            EXPECT_TRUE(response->body.empty());
        }
    }
}

TEST_F(LocalAssets, RefusedFilesGet403AndMissingFilesFail) {
    std::string const allowedFolder = GlobPattern::escape((tree / "notes").string());
    auto narrow = PathScope::create({allowedFolder + "/**"});
    ASSERT_TRUE(narrow);
    auto refused = serveLocalAsset(addressOf("pictures/photo one.png"), kAppPage, *narrow);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_TRUE(refused->body.empty());
    EXPECT_TRUE(refused->contentType.empty());
    // A percent-encoded NUL after an allowed file's name gets a 403 response instead of that file.
    auto nul = serveLocalAsset(addressOf("notes/readme.txt") + "%00.png", kAppPage, *narrow);
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->status, 403);

    // A file that does not exist is an error of kind NotFound rather than a response.
    auto missing = serveLocalAsset(addressOf("notes/gone.txt"), kAppPage, *assetScope);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    // A folder inside the scope fails with Io instead of being served.
    auto folder = serveLocalAsset(addressOf("notes"), kAppPage, *assetScope);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ErrorKind::Io);
    // The final "%2" has no second hex digit, so decoding fails with InvalidInput.
    auto badEncoding = serveLocalAsset("asset://localhost/%2Ftmp%2", kAppPage, *assetScope);
    ASSERT_FALSE(badEncoding);
    EXPECT_EQ(badEncoding.error().kind, ErrorKind::InvalidInput);
    // An address in a scheme other than asset is not served, even when its path is in the scope.
    auto otherScheme = serveLocalAsset("kelsor://localhost/%2Fetc%2Fpasswd", kAppPage, *assetScope);
    EXPECT_FALSE(otherScheme);
}

} // namespace
} // namespace host::security
