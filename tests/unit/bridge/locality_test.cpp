// The app-origin rule, the same at every gate that asks for it: the rule itself, the bridge's locality
// test, the asset protocol and the app scheme's request reader.
#include "host/assets/request_path.h"
#include "host/bridge/bridge.h"
#include "host/bridge/locality.h"
#include "host/assets/asset_protocol.h"
#include "host/platform_api/app_origin.h"
#include "tests/unit/support/recording_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host::bridge {
namespace {

struct OriginCase {
    char const* name;
    std::string address;
    bool app;
};

std::vector<OriginCase> const& originCases() {
    static std::vector<OriginCase> const cases = {
        {"root", "kelsor://localhost/", true},
        {"page with query and fragment", "kelsor://localhost/index.html?a=1#b", true},
        {"origin without path", "kelsor://localhost", true},
        {"query right after host", "kelsor://localhost?x", true},
        {"fragment right after host", "kelsor://localhost#x", true},
        // Parsers drop an empty port and lower-case the scheme: the same origin to the engine.
        {"empty port", "kelsor://localhost:/", true},
        {"scheme in capitals", "KELSOR://localhost/", true},
        {"scheme in mixed case", "Kelsor://localhost/x", true},

        {"empty address", "", false},
        {"about blank", "about:blank", false},
        {"about srcdoc", "about:srcdoc", false},
        {"data address", "data:text/html,<p>x</p>", false},
        {"blob of the app origin", "blob:kelsor://localhost/5d3c", false},
        {"file address", "file:///home/user/page.html", false},
        {"opaque origin", "null", false},
        {"https localhost", "https://localhost/", false},
        {"http loopback", "http://127.0.0.1:8000/", false},
        {"other scheme same host", "asset://localhost/", false},
        {"other host of the app scheme", "kelsor://elsewhere/", false},
        {"longer host", "kelsor://localhost.evil/", false},
        {"trailing dot", "kelsor://localhost./", false},
        {"shorter host", "kelsor://localhos/", false},
        {"host with prefix", "kelsor://evillocalhost/", false},
        {"user information then other host", "kelsor://localhost@x/", false},
        {"user information then local host", "kelsor://x@localhost/", false},
        {"empty user information", "kelsor://@localhost/", false},
        {"port", "kelsor://localhost:8080/", false},
        {"port zero", "kelsor://localhost:0/", false},
        // The engine keeps a custom scheme's host as written: another letter case is another origin.
        {"host in capitals", "kelsor://LOCALHOST/", false},
        {"backslash", "kelsor://localhost\\evil/", false},
        {"no authority", "kelsor:localhost/", false},
        {"single slash", "kelsor:/localhost/", false},
        {"three slashes", "kelsor:///localhost/", false},
        {"leading blank", " kelsor://localhost/", false},
        {"percent-encoded host", "kelsor://%6cocalhost/", false},
        {"embedded NUL", std::string("kelsor://localhost\0.evil/", 25), false},
        {"scheme prefix", "xkelsor://localhost/", false},
        {"scheme suffix", "kelsorx://localhost/", false},
        {"ipv6 literal", "kelsor://[::1]/", false},
    };
    return cases;
}

TEST(AppOrigin, OneRuleAtEveryGate) {
    // The bridge: a call from a document at the address reaches the command handler, or is refused with
    // the scope text naming that address.
    std::vector<std::string> handled;
    auto key = InvokeKey::generate([](std::span<std::uint8_t> bytes) -> Result<void> {
        for (auto& byte : bytes)
            byte = 7;
        return {};
    });
    ASSERT_TRUE(key);
    Bridge bridge(*key, [&](InvokeCall call) { handled.push_back(call.command); });
    std::string const call =
        R"({"cmd":"probe","callback":1,"error":2,"__HOST_INVOKE_KEY__":)" + nlohmann::json(key->text()).dump() + "}";

    // The asset protocol: a file that the scope admits is served to the document, or refused with 403.
    auto everything = security::PathScope::create({"**"});
    ASSERT_TRUE(everything);
    char folder[] = "/tmp/app-origin-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string const file = std::string(folder) + "/served.txt";
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("served", out);
    std::fclose(out);
    std::string const assetAddress = "asset://localhost/" + file;

    for (auto const& c : originCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform_api::isAppOrigin(c.address), c.app) << c.address;
        EXPECT_EQ(isLocalAddress(c.address), c.app) << c.address;
        EXPECT_EQ(mayCallHost("main", c.address, {}), c.app) << c.address;

        auto window = std::make_shared<testing::RecordingWindow>("main", c.address);
        handled.clear();
        bridge.handleMessage(window, call);
        EXPECT_EQ(handled.size(), c.app ? 1u : 0u) << c.address;
        if (!c.app) {
            ASSERT_EQ(window->scripts.size(), 1u);
            EXPECT_THAT(window->scripts[0],
                        ::testing::HasSubstr(nlohmann::json(scopeRejectionText("main", c.address)).dump()));
        }

        auto served = assets::serveLocalAsset(assetAddress, c.address, *everything);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, c.app ? 200 : 403) << c.address;
        if (!c.app) {
            EXPECT_EQ(served->body.size(), 0u);
        }

        // The request reader: the path on the app origin, or the start page for any other address.
        std::string probe = c.address.substr(0, c.address.find_first_of("?#"));
        probe += probe.ends_with('/') ? "probe.txt" : "/probe.txt";
        if (c.app)
            EXPECT_THAT(assets::requestPathFor(probe), ::testing::EndsWith("probe.txt")) << probe;
        else
            EXPECT_EQ(assets::requestPathFor(probe), "index.html") << probe;
    }
    std::filesystem::remove_all(folder);
}

TEST(AppOrigin, RemoteOriginsOfTheSecuritySectionDecideAtTheSameGate) {
    std::vector<config::RemoteBridgeOrigin> const listed = {{"https://remote.example", {"main"}}};
    struct Case {
        char const* label;
        char const* address;
        bool allowed;
    };
    Case const cases[] = {
        {"main", "https://remote.example/page", true},
        {"main", "HTTPS://remote.example/page", true},
        {"other", "https://remote.example/page", false},
        {"main", "https://remote.example:444/page", false},
        {"main", "https://remote.example.evil/", false},
        {"main", "kelsor://localhost/", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(mayCallHost(c.label, c.address, listed), c.allowed);
        // The list of this host is empty: only the app origin.
        EXPECT_EQ(mayCallHost(c.label, c.address, {}), platform_api::isAppOrigin(c.address));
    }
}

} // namespace
} // namespace host::bridge
