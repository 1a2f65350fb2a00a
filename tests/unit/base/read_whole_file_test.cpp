// readWholeFile on the real file system: what it reads, and the texts it fails with.
#include "host/base/file_descriptor.h"

#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace host {
namespace {

using testing::ScratchFolder;

// Adds i/251 to i*7 so the bytes do not simply repeat with the 256-byte period that i*7 alone
// would have.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Each content is written to a scratch file, then read both directly and through a link to that
// file, and both reads must give the same bytes.
TEST(ReadWholeFile, ReadsEveryByteOfAFileOrALinkToIt) {
    ScratchFolder scratch;
    struct Case {
        char const* name;
        std::string content;
    };
    // 200 KiB: more than one read of the kernel's, and more than the first block of an unsized read.
    Case const cases[] = {
        {"empty", ""}, {"text.txt", std::string("a\0b\xc3\xa9\n", 6)}, {"large.bin", patterned(200 * 1024)}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path const path = scratch.file(c.name, c.content);
        auto read = readWholeFile(path);
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(read->view(), c.content);
        auto linked = readWholeFile(scratch.link(std::string(c.name) + ".link", path));
        ASSERT_TRUE(linked) << linked.error().text;
        EXPECT_EQ(linked->view(), c.content);
    }
}

// The kernel reports no size for /proc/self/cmdline even though it has content, so a matching read
// shows that the reader keeps going to end of file. The expected bytes come from an ifstream of
// the same file.
TEST(ReadWholeFile, ReadsAKernelFileThatReportsNoSizeToItsEnd) {
    std::ifstream stream("/proc/self/cmdline", std::ios::binary);
    std::string const expected{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    auto read = readWholeFile("/proc/self/cmdline");
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->view(), expected);
    // Exactly at its limit it is read; one byte under, it is refused.
    EXPECT_TRUE(readWholeFile("/proc/self/cmdline", expected.size()));
    // With a limit one byte under the content, the error text names only the limit, because no
    // size was known in advance.
    auto const over = readWholeFile("/proc/self/cmdline", expected.size() - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "failed to read `/proc/self/cmdline`: the file has more than the limit of " +
                                     std::to_string(expected.size() - 1) + " bytes");
}

// Each failing path must give exactly the Error built from its kind and text: a missing path is
// NotFound, and other system failures are Io with the system's message and number. Non-regular
// files and oversized files are Io with a refusal text.
TEST(ReadWholeFile, FailsWithTheSystemsTextOrTheRefusal) {
    ScratchFolder scratch;
    std::filesystem::path const folder = scratch.folder("folder");
    std::filesystem::path const fifo = scratch / "fifo";
    // mkfifo must succeed, otherwise the FIFO case would only test a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::path const sized = scratch.file("sized.txt", "0123456789");
    std::string const missing = (scratch / "missing.txt").string();
    struct Case {
        std::filesystem::path path;
        std::uint64_t limit;
        ErrorKind kind;
        std::string text;
    };
    Case const cases[] = {
        {missing, kNoReadLimit, ErrorKind::NotFound,
         "failed to read `" + missing + "`: No such file or directory (os error 2)"},
        {scratch / "sized.txt/below", kNoReadLimit, ErrorKind::Io,
         "failed to read `" + sized.string() + "/below`: Not a directory (os error 20)"},
        {folder, kNoReadLimit, ErrorKind::Io, "failed to read `" + folder.string() + "`: Is a directory (os error 21)"},
        // Refused at once: the open does not wait for a writer.
        {fifo, kNoReadLimit, ErrorKind::Io, "failed to read `" + fifo.string() + "`: not a regular file (a FIFO)"},
        {"/dev/null", kNoReadLimit, ErrorKind::Io,
         "failed to read `/dev/null`: not a regular file (a character device)"},
        {sized, 9, ErrorKind::Io,
         "failed to read `" + sized.string() + "`: the file has 10 bytes, more than the limit of 9 bytes"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path.string());
        // kNoReadLimit means no size check; only the last case sets a limit.
        auto const read = readWholeFile(c.path, c.limit);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), makeError(c.kind, c.text));
    }
    // A limit equal to the file's 10 bytes is accepted, so the limit is inclusive.
    auto const atLimit = readWholeFile(sized, 10);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->view(), "0123456789");
}

} // namespace
} // namespace host
