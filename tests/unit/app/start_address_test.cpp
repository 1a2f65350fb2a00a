/*
 * Checks startAddressFor, which works out the address a window first opens from the window's
 * address and the front-end source. A local page is served under the app origin: index.html
 * becomes the bare origin, and any other path is joined with exactly one slash. An external window
 * address is kept as given. An external source replaces the app origin but still takes the page
 * path.
 */
#include "host/app/start_address.h"

#include <gtest/gtest.h>

namespace host::app {
namespace {

using config::WindowUrl;

TEST(StartAddress, ServesLocalPagesFromTheAppOriginAndKeepsAddresses) {
    WindowUrl const localBuild{WindowUrl::Kind::LocalPath, "../build/web"};
    // The index case expects no trailing slash here, and the page case gets exactly one, so the
    // source's own trailing slash is dropped before a path is joined.
    WindowUrl const devServer{WindowUrl::Kind::External, "http://localhost:8080/"};
    struct Case {
        char const* name;
        WindowUrl url;
        WindowUrl source;
        char const* expected;
    };
    Case const cases[] = {
        {"the index page is the bare origin",
         {WindowUrl::Kind::LocalPath, "index.html"},
         localBuild,
         "kelsor://localhost"},
        {"another page is joined with one slash",
         {WindowUrl::Kind::LocalPath, "settings.html"},
         localBuild,
         "kelsor://localhost/settings.html"},
        {"a leading slash is not doubled",
         {WindowUrl::Kind::LocalPath, "/a/b.html?x=1"},
         localBuild,
         "kelsor://localhost/a/b.html?x=1"},
        {"only the exact index name opens the bare origin",
         {WindowUrl::Kind::LocalPath, "index.htm"},
         localBuild,
         "kelsor://localhost/index.htm"},
        {"an absolute address is kept",
         {WindowUrl::Kind::External, "https://example.com/x"},
         localBuild,
         "https://example.com/x"},
        {"a front-end address replaces the origin",
         {WindowUrl::Kind::LocalPath, "index.html"},
         devServer,
         "http://localhost:8080"},
        {"and takes the page path",
         {WindowUrl::Kind::LocalPath, "page.html"},
         devServer,
         "http://localhost:8080/page.html"},
    };
    for (auto const& c : cases) {
        // All cases run in one test, so the trace names which case a failure came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startAddressFor(c.url, c.source), c.expected);
    }
}

} // namespace
} // namespace host::app
