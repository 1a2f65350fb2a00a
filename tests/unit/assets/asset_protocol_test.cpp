/*
 * Tests serveLocalAsset, which answers an asset address holding a percent-encoded absolute path
 * with an AssetResponse. It also tests openWithoutLinks, the open call beneath it that refuses
 * symbolic links. A request is answered only for pages of the app origin and only for files the
 * given PathScope allows. Refusals come back as 403 responses with no body, while missing, special
 * or unreadable files come back as errors. A served file is handed over as an open descriptor and
 * its size instead of being read, so bodyOf reads it back. useComponentWalkOnly is global, so
 * every test that sets it puts it back to false.
 */
#include "host/assets/asset_protocol.h"

#include "host/base/file_descriptor.h"
#include "tests/unit/support/hostile_files.h"
#include "tests/unit/support/scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/percent_encoding.h"

#include <gtest/gtest.h>

namespace host::assets {
using namespace security;
namespace {

using host::testing::ScratchFolder;

// Returns the value of the first header with exactly this name, or the marker "<absent>", so a
// missing header still compares as a string and shows up in the failure message.
std::string headerOf(assets::AssetResponse const& response, std::string_view name) {
    for (auto const& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

// The served body: the bytes the platform would stream from the open file (or the in-memory body).
std::string bodyOf(assets::AssetResponse const& response) {
    // With no file, the body is whatever the response holds in memory; when a file is given, the
    // in-memory body must be empty, as the next check asserts.
    if (!response.file)
        return std::string(reinterpret_cast<char const*>(response.body.data()), response.body.size());
    EXPECT_TRUE(response.body.empty());
    // Reads from offset 0 with pread, which leaves the descriptor's own position unmoved, filling
    // a string of the size the response reports.
    std::string bytes(static_cast<std::size_t>(response.file->size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t const count = ::pread(response.file->file.get(), bytes.data() + filled, bytes.size() - filled,
                                      static_cast<off_t>(filled));
        // End of file or a read error ends the loop, and the string is then shrunk to what
        // arrived, so a short file shows as a truncated body instead of trailing zeros.
        if (count <= 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

// The page that asks for assets: a page of the app origin, which the origin check accepts.
constexpr char kAppPage[] = "kelsor://localhost/index.html";

class LocalAssets : public ::testing::Test {
  protected:
    // A file whose name holds a space and a plain text file. The "**" scope matches every path, so
    // in these tests a refusal comes from the origin check unless a narrower scope is made.
    void SetUp() override {
        // Eight bytes that open a PNG file, then "rest": 12 bytes in all, the size checked below.
        tree.file("pictures/photo one.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
        tree.file("notes/readme.txt", "hello");
        auto everything = PathScope::create({"**"});
        ASSERT_TRUE(everything);
        // Held in an optional because the scope only exists once create has succeeded and been
        // checked.
        assetScope.emplace(std::move(*everything));
    }
    std::string addressOf(std::string_view relative) const {
        // The whole absolute path, separators included, is encoded as one component, so the server
        // must decode it back into an absolute path.
        return "asset://localhost/" + host::testing::encodeComponent((tree / relative).string());
    }

    ScratchFolder tree;
    std::optional<PathScope> assetScope;
};

TEST_F(LocalAssets, ServesAFileByItsEncodedAbsolutePath) {
    // The query and fragment after the encoded path are not part of the file path: the same file
    // is still served.
    auto response = serveLocalAsset(addressOf("pictures/photo one.png") + "?v=2#top", kAppPage, *assetScope);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->contentType, "image/png");
    EXPECT_EQ(headerOf(*response, "Content-Type"), "image/png");
    // The allow-origin header names the app origin, as it does on refusals too.
    EXPECT_EQ(headerOf(*response, "Access-Control-Allow-Origin"), "kelsor://localhost");
    ASSERT_TRUE(response->file);
    EXPECT_EQ(response->file->size, 12u);
    EXPECT_EQ(bodyOf(*response), std::string("\x89PNG\r\n\x1a\n", 8) + "rest");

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
    // Only the app origin is answered. The scheme is compared without regard to case, the host
    // exactly, and an empty port counts as none. A host used as a prefix, a real port, another
    // scheme, a blob address, "null" and an empty page are all refused.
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
        // Even a 403 carries the allow-origin header, so under CORS the page can read the refusal
        // status instead of meeting a network error.
        EXPECT_EQ(headerOf(*response, "Access-Control-Allow-Origin"), "kelsor://localhost");
        if (c.status == 403) {
            EXPECT_TRUE(response->body.empty());
            EXPECT_FALSE(response->file);
        } else {
            EXPECT_EQ(bodyOf(*response), "hello");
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
    EXPECT_FALSE(refused->file);
    EXPECT_TRUE(refused->contentType.empty());
    // A path that decodes to one holding a NUL byte is refused with 403, although its text lies
    // under the allowed folder; a C-string open would stop at the NUL and reach readme.txt.
    auto nul = serveLocalAsset(addressOf("notes/readme.txt") + "%00.png", kAppPage, *narrow);
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->status, 403);

    // Failures past the scope check are errors, not responses: a missing file is NotFound, a
    // folder is Io, a percent escape with one hex digit is InvalidInput, and an address of another
    // scheme fails outright.
    auto missing = serveLocalAsset(addressOf("notes/gone.txt"), kAppPage, *assetScope);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    auto folder = serveLocalAsset(addressOf("notes"), kAppPage, *assetScope);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ErrorKind::Io);
    auto badEncoding = serveLocalAsset("asset://localhost/%2Ftmp%2", kAppPage, *assetScope);
    ASSERT_FALSE(badEncoding);
    EXPECT_EQ(badEncoding.error().kind, ErrorKind::InvalidInput);
    auto otherScheme = serveLocalAsset("kelsor://localhost/%2Fetc%2Fpasswd", kAppPage, *assetScope);
    EXPECT_FALSE(otherScheme);
}

// Nothing that is not a regular file of a known size is served: each fails at once (the platform then
// fails the request) instead of blocking on a FIFO or reading without end.
TEST_F(LocalAssets, RefusesSpecialFilesWithoutBlocking) {
    // The "**" scope admits every one of these paths, so each refusal below must come from the
    // file's kind or from its size.
    ASSERT_TRUE(host::testing::makeFifo(tree / "fifo"));
    ASSERT_TRUE(host::testing::makeSocketFile(tree / "socket"));
    struct Case {
        std::string path;
        std::string reason;
    };
    Case const cases[] = {
        {(tree / "fifo").string(), "not a regular file (a FIFO)"},
        {(tree / "socket").string(), "not a regular file (a socket)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {"/proc/self/pagemap", "the file reports a size of 0 but is not empty, so its size is not known (a kernel file)"},
        {"/proc/self/status", "the file reports a size of 0 but is not empty, so its size is not known (a kernel file)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const response =
            serveLocalAsset("asset://localhost/" + host::testing::encodeComponent(c.path), kAppPage, *assetScope);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, ErrorKind::Io);
        // The error text gives the path as requested and a reason for each kind, so the cases are
        // told apart by their messages.
        EXPECT_EQ(response.error().text, "failed to read `" + c.path + "`: " + c.reason);
    }
    // An empty regular file is served, empty.
    tree.file("empty.txt", "");
    auto const empty = serveLocalAsset(addressOf("empty.txt"), kAppPage, *assetScope);
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_EQ(empty->status, 200);
    ASSERT_TRUE(empty->file);
    // A zero size is served when the regular file really is empty, unlike the kernel files above,
    // whose zero size hides content.
    EXPECT_EQ(empty->file->size, 0u);
    EXPECT_EQ(bodyOf(*empty), "");
}

// Files of any size are answered with the open file and its size, nothing of the body read: larger ones
// than a whole-file read could hold (256 MiB, 2 GiB, 5 GiB; sparse, so they take no disk). The content
// type still comes from the first bytes, and the descriptor reads the file from its start.
TEST_F(LocalAssets, AnswersLargeFilesWithTheOpenFileUnread) {
    struct Case {
        char const* name;
        std::uint64_t size;
    };
    // Sizes just past 256 MiB, at 2 GiB (one past the largest signed 32-bit value) and at 5 GiB
    // (past any 32-bit size), where a narrow size type would wrap.
    constexpr Case kCases[] = {
        {"above-256-mib.bin", (std::uint64_t{256} << 20) + 1},
        {"two-gib.png", std::uint64_t{2} << 30},
        {"five-gib.txt", std::uint64_t{5} << 30},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host::testing::makeSparseFile(tree / c.name, c.size));
        {
            // Marks both ends of the sparse file, the PNG opening bytes at the start and "end" in
            // the last three bytes, so the descriptor can be checked at each end without reading
            // the gigabytes between.
            int const fd = ::open((tree / c.name).c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::pwrite(fd, "\x89PNG\r\n\x1a\n", 8, 0), 8);
            EXPECT_EQ(::pwrite(fd, "end", 3, static_cast<off_t>(c.size - 3)), 3);
            ::close(fd);
        }
        auto const response = serveLocalAsset(addressOf(c.name), kAppPage, *assetScope);
        ASSERT_TRUE(response) << response.error().text;
        EXPECT_EQ(response->status, 200);
        // Every case is image/png from its first bytes, whatever its extension (.bin, .png, .txt).
        EXPECT_EQ(response->contentType, "image/png");
        EXPECT_TRUE(response->body.empty());
        ASSERT_TRUE(response->file);
        EXPECT_EQ(response->file->size, c.size);
        // Offset 0 and a full 8-byte read show that finding the content type left the descriptor's
        // position at the start.
        EXPECT_EQ(::lseek(response->file->file.get(), 0, SEEK_CUR), 0);
        char head[8] = {};
        EXPECT_EQ(::read(response->file->file.get(), head, 8), 8);
        EXPECT_EQ(std::string(head, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        char tail[3] = {};
        EXPECT_EQ(::pread(response->file->file.get(), tail, 3, static_cast<off_t>(c.size - 3)), 3);
        EXPECT_EQ(std::string(tail, 3), "end");
    }
}

// A local process keeps swapping an allowed folder with a link to a folder the asset scope refuses:
// every answer is the inside file or a refusal, never the outside one. Both open modes.
class LocalAssetLinkSwapRace : public LocalAssets, public ::testing::WithParamInterface<bool> {
  protected:
    // The open mode is global, so it is reset after each run, whether the test passed or failed.
    void TearDown() override { useComponentWalkOnly(false); }
};

TEST_P(LocalAssetLinkSwapRace, NeverServesAFileOutsideTheScope) {
    // The parameter picks the open mode, named by the instantiation below: true walks the path one
    // component at a time, false leaves resolution to the kernel.
    useComponentWalkOnly(GetParam());
    tree.file("allowed/swap/photo.txt", "INSIDE");
    tree.file("outside/photo.txt", "OUTSIDE");
    // allowed/alt links to the outside folder; the swapper keeps exchanging it with allowed/swap,
    // so the same address names the inside file at one moment and the outside file at the next.
    tree.link("allowed/alt", tree / "outside");
    auto narrow = PathScope::create({GlobPattern::escape((tree / "allowed").string()) + "/**"});
    ASSERT_TRUE(narrow);
    std::string const address = addressOf("allowed/swap/photo.txt");
    std::size_t served = 0;
    std::size_t refused = 0;
    {
        host::testing::EntrySwapper swapper(tree / "allowed/swap", tree / "allowed/alt");
        // Until both outcomes were seen often and the folder was swapped often, however the two threads
        // happen to be scheduled.
        for (int i = 0; i < 100000 && (served < 300 || refused < 300 || swapper.swaps() <= 10); ++i) {
            auto const response = serveLocalAsset(address, kAppPage, *narrow);
            // Either an error or a non-200 answer counts as a refusal; only a 200 must carry the
            // inside body.
            if (!response || response->status != 200) {
                ++refused;
                continue;
            }
            ++served;
            // ASSERT ends the test at the first served body that is not the inside file's.
            ASSERT_EQ(bodyOf(*response), "INSIDE");
        }
        // Checked while the swapper still exists, its count shows that the race really ran during
        // the loop.
        EXPECT_GT(swapper.swaps(), 10u);
    }
    EXPECT_GT(served, 10u);
    EXPECT_GT(refused, 10u);
}

// Names each instance after its open mode, so a failure shows which mode it came from.
INSTANTIATE_TEST_SUITE_P(OpenModes, LocalAssetLinkSwapRace, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "ComponentWalk" : "KernelResolution"; });

// openWithoutLinks itself, on both of its ways: links anywhere in the path are refused with ELOOP.
TEST(OpenWithoutLinks, RefusesEveryLinkOnTheWayAndAtTheEnd) {
    ScratchFolder tree;
    tree.file("real/file.txt", "x");
    tree.link("folder-link", tree / "real");
    tree.link("real/file-link", tree / "real/file.txt");
    struct Case {
        std::string path;
        int flags;
        int error; // 0: opens
    };
    // Links are refused wherever they sit: a linked folder in the middle of the path, a link as
    // the last part (with O_PATH too), and the link under /proc/self/root. A ".." part is refused
    // with ELOOP as well, and a relative path with EINVAL.
    Case const cases[] = {
        {(tree / "real/file.txt").string(), O_RDONLY, 0},
        {(tree / "real").string(), O_PATH | O_DIRECTORY, 0},
        {(tree / "folder-link/file.txt").string(), O_RDONLY, ELOOP},
        {(tree / "real/file-link").string(), O_RDONLY, ELOOP},
        {(tree / "real/file-link").string(), O_PATH, ELOOP},
        {(tree / "real/../real/file.txt").string(), O_RDONLY, ELOOP},
        {(tree / "real/missing").string(), O_RDONLY, ENOENT},
        {"/proc/self/root/etc", O_PATH, ELOOP},
        {"relative/path", O_RDONLY, EINVAL},
    };
    for (bool const walk : {false, true}) {
        useComponentWalkOnly(walk);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.path + (walk ? " (walk)" : " (kernel)"));
            // Cleared first, so a value left over from an earlier case cannot match the expected
            // one.
            errno = 0;
            UniqueFd const fd = openWithoutLinks(c.path, c.flags);
            EXPECT_EQ(static_cast<bool>(fd), c.error == 0);
            if (c.error != 0) {
                EXPECT_EQ(errno, c.error);
            }
        }
    }
    // Back to kernel resolution for the tests that follow.
    useComponentWalkOnly(false);
}

} // namespace
} // namespace host::assets
