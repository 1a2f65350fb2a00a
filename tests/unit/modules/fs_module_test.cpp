/*
 * Tests of the Fs module through the router fixture. Each test sends a JSON message with cmd and
 * its fields to "Fs" and reads the Answer, whose value is either the result or the exact refusal
 * text. The fixture's scope admits paths under home and refuses those under outside. inHome and
 * outside build absolute path strings in each. Later tests call runFsRequest directly with a
 * chosen PathScope: to read kernel files, and to race a swapped link against every operation in
 * both the kernel-resolution and the component-walk open modes.
 */
#include "host/modules/fs_module.h"

#include "host/base/file_descriptor.h"
#include "host/modules/operation_table.h"
#include "tests/unit/modules/router_fixture.h"
#include "tests/unit/support/hostile_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::readWholeFile;
using nlohmann::json;
namespace fs = std::filesystem;

class FsOperations : public host::testing::RouterFixture {
  protected:
    // home and tree come from RouterFixture. The tests create files such as tree/home/x and read
    // them as inHome("x"), so home lies under tree, and outside sits beside it.
    std::string inHome(std::string_view relative) const { return (home / relative).string(); }
    std::string outside(std::string_view relative) const { return (tree / "outside" / relative).string(); }
};

// All 256 byte values go out as a JSON array of numbers and come back unchanged, so no byte is
// lost to text encoding. writeFile replaces the file unless options.append is true. The appended
// 65 makes 257 bytes, then the plain write of 66, 67 leaves exactly "BC".
TEST_F(FsOperations, BinaryBytesRoundTripThroughWriteAndRead) {
    json bytes = json::array();
    for (int value = 0; value < 256; ++value)
        bytes.push_back(value);
    Answer const written = call("Fs", {{"cmd", "writeFile"}, {"path", inHome("all.bin")}, {"contents", bytes}});
    ASSERT_TRUE(written.resolved) << written.value;
    // A successful write answers null.
    EXPECT_TRUE(written.value.is_null());
    std::string const onDisk = readWholeFile(home / "all.bin");
    ASSERT_EQ(onDisk.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(onDisk[0]), 0);
    EXPECT_EQ(static_cast<unsigned char>(onDisk[255]), 255);

    Answer const read = call("Fs", {{"cmd", "readFile"}, {"path", inHome("all.bin")}});
    ASSERT_TRUE(read.resolved);
    EXPECT_EQ(read.value, bytes);

    Answer const appended = call(
        "Fs", {{"cmd", "writeFile"}, {"path", inHome("all.bin")}, {"contents", {65}}, {"options", {{"append", true}}}});
    EXPECT_TRUE(appended.resolved);
    EXPECT_EQ(readWholeFile(home / "all.bin").size(), 257u);
    Answer const replaced = call("Fs", {{"cmd", "writeFile"}, {"path", inHome("all.bin")}, {"contents", {66, 67}}});
    EXPECT_TRUE(replaced.resolved);
    EXPECT_EQ(readWholeFile(home / "all.bin"), "BC");
}

// Each item must be an integer from 0 to 255. The items 256, -1, 1.5 and a string item all get the
// same value refusal, while a string in place of the array gets the type refusal.
TEST_F(FsOperations, ContentsMustBeBytes) {
    struct Case {
        char const* name;
        json contents;
        std::string refusal;
    };
    Case const cases[] = {
        {"text instead of bytes", "hello",
         "invalid type for field `contents`: expected an array of byte numbers, found a string"},
        {"number above a byte",
         {1, 256},
         "invalid value for field `contents`: expected an array of byte numbers from 0 to 255"},
        {"negative number",
         {-1},
         "invalid value for field `contents`: expected an array of byte numbers from 0 to 255"},
        {"fraction", {1.5}, "invalid value for field `contents`: expected an array of byte numbers from 0 to 255"},
        {"text item", {"a"}, "invalid value for field `contents`: expected an array of byte numbers from 0 to 255"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call("Fs", {{"cmd", "writeFile"}, {"path", inHome("x.bin")}, {"contents", c.contents}});
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.refusal);
    }
    // None of the refused writes left a file behind, and a write with no contents field is refused
    // by name.
    EXPECT_FALSE(fs::exists(home / "x.bin"));
    EXPECT_EQ(call("Fs", {{"cmd", "writeFile"}, {"path", inHome("x.bin")}}).value, "missing field `contents`");
}

// The first file holds valid UTF-8 and comes back as a string. The second holds bytes that are not
// valid UTF-8 and is refused. OS errors read as the message followed by "(os error N)", here N = 2
// for a missing file.
TEST_F(FsOperations, TextReadsNeedUtf8) {
    tree.file("home/text.txt", "gr\xC3\xBC\xC3\x9F dich\n");
    tree.file("home/latin1.txt", "gr\xFC\xDF");
    Answer const text = call("Fs", {{"cmd", "readTextFile"}, {"path", inHome("text.txt")}});
    EXPECT_TRUE(text.resolved);
    EXPECT_EQ(text.value, "gr\xC3\xBC\xC3\x9F dich\n");
    Answer const latin1 = call("Fs", {{"cmd", "readTextFile"}, {"path", inHome("latin1.txt")}});
    EXPECT_FALSE(latin1.resolved);
    EXPECT_EQ(latin1.value, "failed to read file `" + inHome("latin1.txt") + "`: not valid UTF-8 text");
    Answer const missing = call("Fs", {{"cmd", "readTextFile"}, {"path", inHome("missing.txt")}});
    EXPECT_FALSE(missing.resolved);
    EXPECT_EQ(missing.value,
              "failed to read file `" + inHome("missing.txt") + "`: No such file or directory (os error 2)");
}

// Entries come back sorted by name, each as {path, name}. The link to outside is listed but never
// followed: with recursive, only the real folder a gains children, and c-link gets none, so
// nothing outside is listed.
TEST_F(FsOperations, ReadDirListsSortedEntriesAndRecursesWithoutFollowingLinks) {
    tree.file("home/list/b.txt");
    tree.file("home/list/a/inner.txt");
    tree.file("outside/secret.txt");
    tree.link("home/list/c-link", tree / "outside");

    Answer const flat = call("Fs", {{"cmd", "readDir"}, {"path", inHome("list")}});
    ASSERT_TRUE(flat.resolved) << flat.value;
    json const expectedFlat = json::array({
        {{"path", inHome("list/a")}, {"name", "a"}},
        {{"path", inHome("list/b.txt")}, {"name", "b.txt"}},
        {{"path", inHome("list/c-link")}, {"name", "c-link"}},
    });
    EXPECT_EQ(flat.value, expectedFlat);

    Answer const deep = call("Fs", {{"cmd", "readDir"}, {"path", inHome("list")}, {"options", {{"recursive", true}}}});
    ASSERT_TRUE(deep.resolved);
    json expectedDeep = expectedFlat;
    expectedDeep[0]["children"] = json::array({{{"path", inHome("list/a/inner.txt")}, {"name", "inner.txt"}}});
    EXPECT_EQ(deep.value, expectedDeep);
}

// createDir fails on an existing folder (os error 17) and, without recursive, on missing parents.
// removeDir without recursive refuses a non-empty folder and leaves it intact. removeDir and
// removeFile each refuse the other kind of entry, with os errors 20 and 21.
TEST_F(FsOperations, FolderOperations) {
    EXPECT_TRUE(call("Fs", {{"cmd", "createDir"}, {"path", inHome("made")}}).resolved);
    EXPECT_TRUE(fs::is_directory(home / "made"));
    Answer const again = call("Fs", {{"cmd", "createDir"}, {"path", inHome("made")}});
    EXPECT_EQ(again.value, "failed to create folder `" + inHome("made") + "`: File exists (os error 17)");
    Answer const nested = call("Fs", {{"cmd", "createDir"}, {"path", inHome("x/y/z")}});
    EXPECT_FALSE(nested.resolved);
    EXPECT_TRUE(
        call("Fs", {{"cmd", "createDir"}, {"path", inHome("x/y/z")}, {"options", {{"recursive", true}}}}).resolved);
    EXPECT_TRUE(fs::is_directory(home / "x/y/z"));

    Answer const notEmpty = call("Fs", {{"cmd", "removeDir"}, {"path", inHome("x")}});
    EXPECT_FALSE(notEmpty.resolved);
    EXPECT_TRUE(fs::exists(home / "x/y/z"));
    EXPECT_TRUE(call("Fs", {{"cmd", "removeDir"}, {"path", inHome("x")}, {"options", {{"recursive", true}}}}).resolved);
    EXPECT_FALSE(fs::exists(home / "x"));

    tree.file("home/plain.txt");
    Answer const fileAsFolder = call("Fs", {{"cmd", "removeDir"}, {"path", inHome("plain.txt")}});
    EXPECT_EQ(fileAsFolder.value,
              "failed to remove folder `" + inHome("plain.txt") + "`: Not a directory (os error 20)");
    Answer const folderAsFile = call("Fs", {{"cmd", "removeFile"}, {"path", inHome("made")}});
    EXPECT_EQ(folderAsFile.value, "failed to remove file `" + inHome("made") + "`: Is a directory (os error 21)");
    EXPECT_TRUE(call("Fs", {{"cmd", "removeFile"}, {"path", inHome("plain.txt")}}).resolved);
    EXPECT_FALSE(fs::exists(home / "plain.txt"));
}

// The link inside doomed points at Documents. Recursive removal deletes the link entry itself and
// leaves keep.txt in place.
TEST_F(FsOperations, RecursiveRemovalRemovesLinksButNotWhatTheyLeadTo) {
    tree.file("home/Documents/keep.txt");
    tree.file("home/doomed/file.txt");
    tree.link("home/doomed/docs-link", home / "Documents");
    EXPECT_TRUE(
        call("Fs", {{"cmd", "removeDir"}, {"path", inHome("doomed")}, {"options", {{"recursive", true}}}}).resolved);
    EXPECT_FALSE(fs::exists(home / "doomed"));
    EXPECT_TRUE(fs::exists(home / "Documents/keep.txt"));
}

// Both source and destination are checked against the scope, and the refusal names whichever path
// lies outside. In every refused case, nothing is copied, moved or created.
TEST_F(FsOperations, CopyAndRenameCheckBothEnds) {
    tree.file("home/source.txt", "payload");
    tree.file("outside/theirs.txt", "theirs");
    struct Case {
        char const* name;
        std::string operation;
        std::string source;
        std::string destination;
        std::string refusedPath;
    };
    Case const cases[] = {
        {"copy to outside", "copyFile", inHome("source.txt"), outside("stolen.txt"), outside("stolen.txt")},
        {"copy from outside", "copyFile", outside("theirs.txt"), inHome("got.txt"), outside("theirs.txt")},
        {"rename to outside", "renameFile", inHome("source.txt"), outside("moved.txt"), outside("moved.txt")},
        {"rename from outside", "renameFile", outside("theirs.txt"), inHome("moved.txt"), outside("theirs.txt")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call("Fs", {{"cmd", c.operation}, {"source", c.source}, {"destination", c.destination}});
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, "path not allowed on the configured scope: " + c.refusedPath);
    }
    EXPECT_FALSE(fs::exists(tree / "outside/stolen.txt"));
    EXPECT_FALSE(fs::exists(home / "got.txt"));
    EXPECT_TRUE(fs::exists(home / "source.txt"));
    EXPECT_TRUE(fs::exists(tree / "outside/theirs.txt"));

    // A path containing .. is refused outright, even though this one would resolve inside the home
    // folder.
    Answer const traversal =
        call("Fs", {{"cmd", "copyFile"}, {"source", inHome("source.txt")}, {"destination", inHome("sub/../copy.txt")}});
    EXPECT_EQ(traversal.value, "cannot traverse directory, rewrite the path without the use of `../`");

    EXPECT_TRUE(call("Fs", {{"cmd", "copyFile"}, {"source", inHome("source.txt")}, {"destination", inHome("copy.txt")}})
                    .resolved);
    EXPECT_EQ(readWholeFile(home / "copy.txt"), "payload");
    EXPECT_TRUE(
        call("Fs", {{"cmd", "renameFile"}, {"source", inHome("copy.txt")}, {"destination", inHome("moved.txt")}})
            .resolved);
    EXPECT_FALSE(fs::exists(home / "copy.txt"));
    EXPECT_EQ(readWholeFile(home / "moved.txt"), "payload");
}

// exists answers true or false inside the scope and is refused outside it. baseDir puts a known
// folder in front of a relative path; $APPDATA leads to a folder the test made under tree/data.
TEST_F(FsOperations, ExistsAndTheBaseFolderOption) {
    tree.file("home/here.txt");
    tree.file("data/one.quellmark.varnokel.kelsor/settings.json", "{}");
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", inHome("here.txt")}}).value, true);
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", inHome("gone.txt")}}).value, false);
    Answer const outsideAnswer = call("Fs", {{"cmd", "exists"}, {"path", outside("x")}});
    EXPECT_FALSE(outsideAnswer.resolved);

    Answer const based =
        call("Fs", {{"cmd", "readTextFile"}, {"path", "settings.json"}, {"options", {{"baseDir", "$APPDATA"}}}});
    EXPECT_TRUE(based.resolved);
    EXPECT_EQ(based.value, "{}");
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", "x.txt"}, {"options", {{"baseDir", "$APPDATA"}}}}).value, false);
    // An absolute path replaces the base folder, and is checked as such.
    tree.file("outside/abs.txt");
    Answer const absolute =
        call("Fs", {{"cmd", "readFile"}, {"path", outside("abs.txt")}, {"options", {{"baseDir", "$HOME"}}}});
    EXPECT_EQ(absolute.value, "path not allowed on the configured scope: " + outside("abs.txt"));
    EXPECT_TRUE(
        call("Fs", {{"cmd", "writeFile"}, {"path", "new.txt"}, {"contents", {49}}, {"options", {{"baseDir", "$HOME"}}}})
            .resolved);
    EXPECT_EQ(readWholeFile(home / "new.txt"), "1");

    // Only four base names are accepted. $DOWNLOAD is a valid name, but its folder is unknown in
    // this fixture, which gives a refusal of its own.
    Answer const unknownBase = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", {{"baseDir", "$TEMP"}}}});
    EXPECT_EQ(unknownBase.value,
              "invalid value for field `baseDir`: expected one of `$HOME`, `$APPDATA`, `$DOCUMENT`, `$DOWNLOAD`");
    Answer const noDownloads = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", {{"baseDir", "$DOWNLOAD"}}}});
    EXPECT_EQ(noDownloads.value, "the folder of $DOWNLOAD is not known");
    // options must be an object; a string there is a type refusal even for an operation with no
    // options to read.
    Answer const badOptions = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", "recursive"}});
    EXPECT_EQ(badOptions.value, "invalid type for field `options`: expected an object, found a string");
}

// home/escape is a link to the outside folder, so every path through it resolves outside. Each
// operation is refused with exactly one reply whose text begins with the scope refusal followed by
// the escape path. rfind with position 0 tests for that prefix.
TEST_F(FsOperations, EveryOperationChecksItsPath) {
    tree.file("outside/secret.txt", "secret");
    tree.link("home/escape", tree / "outside");
    std::string const escaped = inHome("escape/secret.txt");
    json const messages[] = {
        {{"cmd", "readFile"}, {"path", escaped}},
        {{"cmd", "readTextFile"}, {"path", escaped}},
        {{"cmd", "writeFile"}, {"path", escaped}, {"contents", {1}}},
        {{"cmd", "writeFile"}, {"path", inHome("escape/new.txt")}, {"contents", {1}}},
        {{"cmd", "readDir"}, {"path", inHome("escape")}},
        {{"cmd", "createDir"}, {"path", inHome("escape/made")}},
        {{"cmd", "removeDir"}, {"path", inHome("escape")}, {"options", {{"recursive", true}}}},
        {{"cmd", "removeFile"}, {"path", escaped}},
        {{"cmd", "exists"}, {"path", escaped}},
    };
    for (json const& message : messages) {
        SCOPED_TRACE(message.dump());
        Answer const answer = call("Fs", message);
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(
            answer.value.get<std::string>().rfind("path not allowed on the configured scope: " + inHome("escape"), 0),
            0u);
    }
    // The outside files keep their contents, and no write or createDir reached them through the
    // link.
    EXPECT_EQ(readWholeFile(tree / "outside/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(tree / "outside/new.txt"));
    EXPECT_FALSE(fs::exists(tree / "outside/made"));
}

TEST_F(FsOperations, RepliesComeFromTheMainThreadQueue) {
    tree.file("home/q.txt", "q");
    window->scripts.clear();
    // route hands the read to a worker. waitUntilIdle waits for the worker, yet the reply stays in
    // the main-thread queue.
    router->route("Fs", bridge::InvokeCall{window,
                                           "host",
                                           {{"message", {{"cmd", "readTextFile"}, {"path", inHome("q.txt")}}}},
                                           host::testing::kSuccessId,
                                           host::testing::kFailureId});
    workers->waitUntilIdle();
    // The worker has finished, but nothing reaches the page until the main thread runs its queue.
    EXPECT_TRUE(window->scripts.empty());
    // runPostedTasks runs that queue, 1 task here, and only then does the reply script reach the
    // window.
    EXPECT_EQ(host::testing::runPostedTasks(), 1u);
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(host::testing::readReply(window->scripts[0])->value, "q");
}

// Files that must be neither waited on nor read whole: each read settles at once with a refusal naming
// the reason. Two FIFO reads first, so that both workers would be stuck if a FIFO were waited on.
TEST_F(FsOperations, SpecialAndOversizedFilesAreRefusedWithoutBlocking) {
    ASSERT_TRUE(host::testing::makeFifo(home / "fifo"));
    ASSERT_TRUE(host::testing::makeSocketFile(home / "socket"));
    // Sparse files report their full size without filling the disk: one byte over kMaxFsReadBytes,
    // and 2 << 30 = 2147483648 bytes. The refusal text gives the limit as 134217728 bytes (128
    // MiB).
    ASSERT_TRUE(host::testing::makeSparseFile(home / "over-limit.bin", kMaxFsReadBytes + 1));
    ASSERT_TRUE(host::testing::makeSparseFile(home / "two-gib.bin", std::uint64_t{2} << 30));
    // The link to /dev/zero resolves outside the scope, so the scope refuses it before any type or
    // size check.
    tree.link("home/zero-link", "/dev/zero");
    std::string const limit = "more than the limit of 134217728 bytes (128 MiB) for one read";
    struct Case {
        json message;
        std::string refusal;
    };
    Case const cases[] = {
        {{{"cmd", "readFile"}, {"path", inHome("fifo")}}, "failed to read file `" + inHome("fifo") + "`: not a regular file (a FIFO)"},
        {{{"cmd", "readTextFile"}, {"path", inHome("fifo")}}, "failed to read file `" + inHome("fifo") + "`: not a regular file (a FIFO)"},
        {{{"cmd", "writeFile"}, {"path", inHome("fifo")}, {"contents", {1}}}, "failed to write file `" + inHome("fifo") + "`: not a regular file (a FIFO)"},
        {{{"cmd", "copyFile"}, {"source", inHome("fifo")}, {"destination", inHome("copy")}}, "failed to copy file `" + inHome("fifo") + "`: not a regular file (a FIFO)"},
        {{{"cmd", "readFile"}, {"path", inHome("socket")}}, "failed to read file `" + inHome("socket") + "`: not a regular file (a socket)"},
        {{{"cmd", "readFile"}, {"path", inHome("over-limit.bin")}}, "failed to read file `" + inHome("over-limit.bin") + "`: the file has 134217729 bytes, " + limit},
        {{{"cmd", "readTextFile"}, {"path", inHome("two-gib.bin")}}, "failed to read file `" + inHome("two-gib.bin") + "`: the file has 2147483648 bytes, " + limit},
        {{{"cmd", "readFile"}, {"path", inHome("zero-link")}}, "path not allowed on the configured scope: " + inHome("zero-link")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message.dump());
        Answer const answer = call("Fs", c.message);
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.refusal);
    }
    // The refused copy from the FIFO created no destination.
    EXPECT_FALSE(fs::exists(home / "copy"));
    // The module still answers.
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", inHome("fifo")}}).value, true);

    // Devices and kernel files, in a scope that admits them.
    auto everything = security::PathScope::create({"**"});
    ASSERT_TRUE(everything);
    struct Kernel {
        std::string path;
        std::string reason;
    };
    Kernel const kernelFiles[] = {
        {"/dev/zero", "not a regular file (a character device)"},
        {"/dev/null", "not a regular file (a character device)"},
        {"/proc/self/pagemap", "the file reports a size of 0 but is not empty, so its size is not known (a kernel file)"},
        {"/proc/self/status", "the file reports a size of 0 but is not empty, so its size is not known (a kernel file)"},
    };
    for (Kernel const& k : kernelFiles) {
        SCOPED_TRACE(k.path);
        FsRequest request;
        request.operation = FsOperation::ReadFile;
        request.path = k.path;
        // runFsRequest runs a request against the given scope without the router. It returns
        // either the answer or an error whose text holds the reason.
        auto const read = runFsRequest(request, *everything);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().text.find(k.reason), std::string::npos) << read.error().text;
    }
}

// A local process keeps swapping a folder of the home folder with a link to a folder outside, while
// every kind of operation runs through the swapped name: none ever reads, writes, creates, renames or
// removes anything outside. Run with the kernel's link-free resolution and with the component walk.
class FsLinkSwapRace : public FsOperations, public ::testing::WithParamInterface<bool> {
  protected:
    void TearDown() override {
        // Resets the open mode chosen by the parameter before the fixture tears down, so it does
        // not stay set for later tests.
        useComponentWalkOnly(false);
        FsOperations::TearDown();
    }
};

TEST_P(FsLinkSwapRace, NoOperationReachesOutside) {
    useComponentWalkOnly(GetParam());
    // Each outside file shares its name with one an operation targets. Any escape would therefore
    // show as changed contents, a removed entry or a new file under outside.
    tree.file("home/swap/secret.txt", "INSIDE");
    tree.file("outside/secret.txt", "OUTSIDE");
    tree.file("outside/victim.txt", "keep");
    tree.file("outside/a", "keep");
    tree.file("outside/doomed/keep.txt", "keep");
    tree.file("outside/only-outside.txt", "keep");
    tree.link("home/alt", tree / "outside");
    // inside is an O_PATH handle to the real swap folder. It is held open so each round can refill
    // that folder with openat and mkdirat, wherever the swapper has moved it.
    UniqueFd const inside(::open((home / "swap").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(inside);
    // The scope admits everything under home. The home path is escaped so its characters are taken
    // literally in the glob.
    auto scope = security::PathScope::create({security::GlobPattern::escape(home.string()) + "/**"});
    ASSERT_TRUE(scope);

    // Every request puts its paths under home/swap and carries the contents W and recursive true,
    // whatever its operation. A destination is set only when one is given.
    auto const request = [&](std::string_view operation, std::string path, std::string destination = {}) {
        FsRequest r;
        r.operation = findOperation<FsOperation>(kFsOperations, operation).value();
        r.path = home / "swap" / path;
        if (!destination.empty())
            r.destination = home / "swap" / destination;
        r.contents = {'W'};
        r.recursive = true;
        return r;
    };
    // One request per operation, ten in all.
    FsRequest const requests[] = {
        request("readFile", "secret.txt"),          request("readTextFile", "secret.txt"),
        request("writeFile", "new.txt"),            request("removeFile", "victim.txt"),
        request("renameFile", "a", "b"),            request("createDir", "made/deeper"),
        request("removeDir", "doomed"),             request("copyFile", "secret.txt", "copy.txt"),
        request("readDir", ""),                     request("exists", "only-outside.txt"),
    };
    std::size_t done = 0;
    std::size_t refused = 0;
    std::uint64_t swaps = 0;
    {
        // The swapper keeps exchanging home/swap and home/alt while it lives. The block ends its
        // life before the checks below.
        host::testing::EntrySwapper swapper(home / "swap", home / "alt");
        for (int round = 0; round < 300; ++round) {
            // What the operations use up is put back into the real folder, wherever it is now.
            ::close(::openat(inside.get(), "victim.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ::close(::openat(inside.get(), "a", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ::mkdirat(inside.get(), "doomed", 0700);
            for (FsRequest const& r : requests) {
                auto const answer = runFsRequest(r, *scope);
                // A refusal is counted and allowed. A success must show only inside data: read
                // bytes or text equal INSIDE, exists finds nothing because only-outside.txt exists
                // only outside, and a listing never names that file.
                if (!answer) {
                    ++refused;
                    continue;
                }
                ++done;
                if (answer->isBytes || answer->isText) {
                    std::string const bytes(reinterpret_cast<char const*>(answer->bytes.data()), answer->bytes.size());
                    ASSERT_EQ(bytes, "INSIDE");
                }
                if (answer->value.is_string()) {
                    ASSERT_EQ(answer->value, "INSIDE");
                }
                if (answer->value.is_boolean()) {
                    ASSERT_FALSE(answer->value.get<bool>()); // only the outside folder has that file
                }
                if (answer->value.is_array()) {
                    ASSERT_EQ(answer->value.dump().find("only-outside"), std::string::npos);
                }
            }
        }
        swaps = swapper.swaps();
    }
    // More than 10 swaps, 10 successes and 10 refusals show that the race ran and that both
    // outcomes happened.
    EXPECT_GT(swaps, 10u);
    EXPECT_GT(done, 10u);
    EXPECT_GT(refused, 10u);
    // The outside files stay as they were, and none of the names the operations would create
    // appear there.
    EXPECT_EQ(readWholeFile(tree / "outside/secret.txt"), "OUTSIDE");
    EXPECT_TRUE(fs::exists(tree / "outside/victim.txt"));
    EXPECT_TRUE(fs::exists(tree / "outside/a"));
    EXPECT_TRUE(fs::exists(tree / "outside/doomed/keep.txt"));
    for (char const* created : {"new.txt", "b", "made", "copy.txt"})
        EXPECT_FALSE(fs::exists(tree / "outside" / created)) << created;
}

// false runs the suite with kernel resolution, true with the component walk, and the lambda names
// each instance.
INSTANTIATE_TEST_SUITE_P(OpenModes, FsLinkSwapRace, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "ComponentWalk" : "KernelResolution"; });

// A link moves as a link, its target text unchanged; where it then leads must exist inside the scope.
TEST_F(FsOperations, RenameMovesALinkAsALink) {
    tree.file("home/inside.txt", "inside");
    tree.folder("home/deeper");
    tree.link("home/inner/rel-out", "../inside.txt"); // from home/ it would lead out of the home folder
    tree.link("home/inner/rel-dangling", "inside-too.txt");
    tree.file("home/inner/inside-too.txt");
    tree.link("home/inner/rel-kept", "../inside.txt"); // from home/deeper/ too it leads to home/inside.txt
    tree.link("home/inner/absolute", home / "inside.txt");
    struct Case {
        char const* name;
        std::string source;
        std::string destination;
        bool moved;
    };
    // moved says whether the rename succeeds. Either way the link stays a link, with its target
    // text unchanged.
    Case const cases[] = {
        {"relative, leading out", "inner/rel-out", "rel-out", false},
        {"relative, leading nowhere", "inner/rel-dangling", "rel-dangling", false},
        {"relative, still inside", "inner/rel-kept", "deeper/rel-kept", true},
        {"absolute", "inner/absolute", "absolute", true},
    };
    // A relative link is judged from its new place. Moved to home, rel-out would point outside,
    // and rel-dangling would point at home/inside-too.txt, which does not exist; both are refused,
    // naming the destination. rel-kept, moved into deeper, and the absolute link still lead to
    // home/inside.txt.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const before = fs::read_symlink(home / c.source).string();
        Answer const answer =
            call("Fs", {{"cmd", "renameFile"}, {"source", inHome(c.source)}, {"destination", inHome(c.destination)}});
        EXPECT_EQ(answer.resolved, c.moved) << answer.value;
        fs::path const now = home / (c.moved ? c.destination : c.source);
        ASSERT_TRUE(fs::is_symlink(now));
        EXPECT_EQ(fs::read_symlink(now).string(), before);
        // symlink_status looks at the link entry itself, so this tests where the link now sits,
        // not where it leads.
        EXPECT_EQ(fs::exists(fs::symlink_status(home / c.destination)), c.moved);
        if (!c.moved) {
            EXPECT_EQ(answer.value, "path not allowed on the configured scope: " + inHome(c.destination));
        }
    }
    EXPECT_EQ(readWholeFile(home / "inside.txt"), "inside");
    // Removing a link removes the link, not what it leads to.
    EXPECT_TRUE(call("Fs", {{"cmd", "removeFile"}, {"path", inHome("absolute")}}).resolved);
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "absolute")));
    EXPECT_EQ(readWholeFile(home / "inside.txt"), "inside");
}

// With a base folder an empty path names the base folder itself; without one it is refused.
TEST_F(FsOperations, AnEmptyPathWithABaseFolderIsThatFolder) {
    tree.file("home/listed.txt");
    Answer const listed = call("Fs", {{"cmd", "readDir"}, {"path", ""}, {"options", {{"baseDir", "$HOME"}}}});
    ASSERT_TRUE(listed.resolved) << listed.value;
    EXPECT_NE(listed.value.dump().find("listed.txt"), std::string::npos);
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", ""}, {"options", {{"baseDir", "$HOME"}}}}).value, true);
    // Without a base folder the empty path is refused, and the refusal ends with that empty path.
    EXPECT_EQ(call("Fs", {{"cmd", "exists"}, {"path", ""}}).value, "path not allowed on the configured scope: ");
}

} // namespace
} // namespace host::modules
