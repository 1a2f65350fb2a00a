#include "host/bridge/locality.h"

#include <gtest/gtest.h>

#include <string>

namespace host::bridge {
namespace {

TEST(Locality, AdmitsOnlyTheAppOrigin) {
    struct Case {
        char const* name;
        std::string address;
        bool local;
    };
    Case const cases[] = {
        {"root", "kelsor://localhost/", true},
        {"page with query and fragment", "kelsor://localhost/index.html?a=1#b", true},
        {"origin without path", "kelsor://localhost", true},
        {"query right after host", "kelsor://localhost?x", true},
        {"fragment right after host", "kelsor://localhost#x", true},
        {"empty port", "kelsor://localhost:/", true},
        {"scheme in capitals", "KELSOR://localhost/", true},

        {"empty address", "", false},
        {"about blank", "about:blank", false},
        {"https localhost", "https://localhost/", false},
        {"other scheme same host", "asset://localhost/", false},
        {"longer host", "kelsor://localhost.evil/", false},
        {"shorter host", "kelsor://localhos/", false},
        {"host with prefix", "kelsor://evillocalhost/", false},
        {"user information then other host", "kelsor://localhost@x/", false},
        {"user information then local host", "kelsor://x@localhost/", false},
        {"port", "kelsor://localhost:8080/", false},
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
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isLocalAddress(c.address), c.local) << c.address;
    }
}

} // namespace
} // namespace host::bridge
