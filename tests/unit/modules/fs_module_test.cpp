#include "host/modules/fs_module.h"

#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::readWholeFile;
using nlohmann::json;
namespace fs = std::filesystem;

class FsOperations : public host::testing::RouterFixture {
  protected:
    std::string inHome(std::string_view relative) const { return (home / relative).string(); }
    std::string outside(std::string_view relative) const { return (tree / "outside" / relative).string(); }
};

TEST_F(FsOperations, BinaryBytesRoundTripThroughWriteAndRead) {
    json bytes = json::array();
    for (int value = 0; value < 256; ++value)
        bytes.push_back(value);
    Answer const written = call("Fs", {{"cmd", "writeFile"}, {"path", inHome("all.bin")}, {"contents", bytes}});
    ASSERT_TRUE(written.resolved) << written.value;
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
    EXPECT_FALSE(fs::exists(home / "x.bin"));
    EXPECT_EQ(call("Fs", {{"cmd", "writeFile"}, {"path", inHome("x.bin")}}).value, "missing field `contents`");
}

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

TEST_F(FsOperations, RecursiveRemovalRemovesLinksButNotWhatTheyLeadTo) {
    tree.file("home/Documents/keep.txt");
    tree.file("home/doomed/file.txt");
    tree.link("home/doomed/docs-link", home / "Documents");
    EXPECT_TRUE(
        call("Fs", {{"cmd", "removeDir"}, {"path", inHome("doomed")}, {"options", {{"recursive", true}}}}).resolved);
    EXPECT_FALSE(fs::exists(home / "doomed"));
    EXPECT_TRUE(fs::exists(home / "Documents/keep.txt"));
}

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

    Answer const unknownBase = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", {{"baseDir", "$TEMP"}}}});
    EXPECT_EQ(unknownBase.value,
              "invalid value for field `baseDir`: expected one of `$HOME`, `$APPDATA`, `$DOCUMENT`, `$DOWNLOAD`");
    Answer const noDownloads = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", {{"baseDir", "$DOWNLOAD"}}}});
    EXPECT_EQ(noDownloads.value, "the folder of $DOWNLOAD is not known");
    Answer const badOptions = call("Fs", {{"cmd", "exists"}, {"path", "x"}, {"options", "recursive"}});
    EXPECT_EQ(badOptions.value, "invalid type for field `options`: expected an object, found a string");
}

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
    EXPECT_EQ(readWholeFile(tree / "outside/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(tree / "outside/new.txt"));
    EXPECT_FALSE(fs::exists(tree / "outside/made"));
}

TEST_F(FsOperations, RepliesComeFromTheMainThreadQueue) {
    tree.file("home/q.txt", "q");
    window->scripts.clear();
    router->route("Fs", bridge::InvokeCall{window,
                                           "host",
                                           {{"message", {{"cmd", "readTextFile"}, {"path", inHome("q.txt")}}}},
                                           host::testing::kSuccessId,
                                           host::testing::kFailureId});
    workers->waitUntilIdle();
    // The worker has finished, but nothing reaches the page until the main thread runs its queue.
    EXPECT_TRUE(window->scripts.empty());
    EXPECT_EQ(host::testing::runPostedTasks(), 1u);
    ASSERT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(host::testing::readReply(window->scripts[0])->value, "q");
}

} // namespace
} // namespace host::modules
