/*
 * Tests the two steps from a request address to a table key. requestPathFor keeps only addresses
 * of the app's exact origin, cuts the query and fragment, and percent-decodes the rest.
 * assetKeyFor then normalises that path into a key with a single leading slash. An address from
 * any other scheme, host or port, and an empty path, yields the start page index.html.
 */
#include "host/assets/request_path.h"

#include "host/assets/asset_key.h"

#include <gtest/gtest.h>

#include <string_view>

namespace host::assets {
namespace {

// The query and fragment are cut before decoding, so an encoded question mark stays in the path. A
// percent sign without two hex digits after it is kept as it is. Decoded bytes that form invalid
// UTF-8 become U+FFFD. Only one trailing slash is dropped, and a doubled leading slash leaves one
// in the path.
TEST(RequestPathFor, CutsDecodesAndDefaultsToTheStartPage) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view name, address, path;
    };
    constexpr Case kCases[] = {
        {"bare origin", "kelsor://localhost", "index.html"},
        {"root", "kelsor://localhost/", "index.html"},
        {"start page", "kelsor://localhost/index.html", "index.html"},
        {"nested file", "kelsor://localhost/assets/FontManifest.json", "assets/FontManifest.json"},
        {"query", "kelsor://localhost/version.json?v=1700000000", "version.json"},
        {"fragment", "kelsor://localhost/flutter.js#top", "flutter.js"},
        {"fragment before a question mark", "kelsor://localhost/a.js#x?y", "a.js"},
        {"query on the root", "kelsor://localhost/?v=2", "index.html"},
        {"one trailing slash dropped", "kelsor://localhost/assets/", "assets"},
        {"only one trailing slash dropped", "kelsor://localhost/assets//", "assets/"},
        {"doubled leading slash", "kelsor://localhost//flutter.js", "/flutter.js"},
        {"percent-encoded slash", "kelsor://localhost/canvaskit%2Fcanvaskit.wasm", "canvaskit/canvaskit.wasm"},
        {"lower-case hex digits", "kelsor://localhost/a%2fb", "a/b"},
        {"encoded space", "kelsor://localhost/with%20space.txt", "with space.txt"},
        {"encoded two-byte character", "kelsor://localhost/caf%C3%A9.txt", "caf\xC3\xA9.txt"},
        {"encoded percent sign", "kelsor://localhost/50%25", "50%"},
        {"percent without digits stays", "kelsor://localhost/100%zz", "100%zz"},
        {"percent at the end stays", "kelsor://localhost/a%", "a%"},
        {"percent with one digit at the end stays", "kelsor://localhost/a%4", "a%4"},
        {"decoded invalid UTF-8 becomes U+FFFD", "kelsor://localhost/%E2%82x", "\xEF\xBF\xBDx"},
        {"encoded NUL", "kelsor://localhost/a%00b", "a\0b"sv},
        {"encoded question mark is not a query", "kelsor://localhost/a%3Fb", "a?b"},
        {"another host under the scheme", "kelsor://other/flutter.js", "index.html"},
        {"a host that only starts like the app's", "kelsor://localhost.other/flutter.js", "index.html"},
        {"a port makes another origin", "kelsor://localhost:8080/flutter.js", "index.html"},
        {"another scheme", "https://localhost/flutter.js", "index.html"},
        {"empty address", "", "index.html"},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestPathFor(c.address), c.path);
    }
}

// Slash and backslash count alike, repeated separators collapse, and '.' steps and a trailing
// separator are dropped. A '..' step is kept as a name; the serve test shows such a path is then a
// miss.
TEST(AssetKeyFor, NormalisesSeparatorsAndDotsButKeepsParentSteps) {
    struct Case {
        std::string_view name, path, key;
    };
    // A path of only separators and single dots, or an empty one, yields the bare "/". Three dots,
    // or a leading dot before other characters, is an ordinary name.
    constexpr Case kCases[] = {
        {"plain", "flutter.js", "/flutter.js"},
        {"nested", "assets/fonts/MaterialIcons-Regular.otf", "/assets/fonts/MaterialIcons-Regular.otf"},
        {"doubled separator", "assets//fonts", "/assets/fonts"},
        {"leading separator", "/flutter.js", "/flutter.js"},
        {"backslash", "canvaskit\\canvaskit.wasm", "/canvaskit/canvaskit.wasm"},
        {"mixed separators", "a\\/b", "/a/b"},
        {"dot step", "./flutter.js", "/flutter.js"},
        {"inner dot step", "assets/./NOTICES", "/assets/NOTICES"},
        {"parent step is kept", "../index.html", "/../index.html"},
        {"inner parent step is kept", "assets/../index.html", "/assets/../index.html"},
        {"three dots are a name", ".../x", "/.../x"},
        {"dot file is a name", ".hidden", "/.hidden"},
        {"trailing separator", "assets/", "/assets"},
        {"empty", "", "/"},
        {"only separators", "//\\", "/"},
        {"only a dot", ".", "/"},
        {"html suffix appended to a folder", "assets/.html", "/assets/.html"},
    };
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assetKeyFor(c.path), c.key);
    }
}

} // namespace
} // namespace host::assets
