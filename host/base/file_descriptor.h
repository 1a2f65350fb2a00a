// File descriptors that close themselves, opening a path without following any symbolic link, and a
// bounded read of one regular file. The scope checks hand these functions a path that has no link in it
// (its canonical form); opening it again without following links means that a link swapped in after the
// check makes the open fail instead of leading somewhere else.
//
//     UniqueFd folder = openWithoutLinks("/home/user/notes", O_PATH | O_DIRECTORY);
//     if (!folder) report(errno); // ELOOP: a link stands where the check saw none
#pragma once

#include "host/base/malloc_buffer.h"
#include "host/base/result.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>

namespace host {

// Owns one open file descriptor and closes it when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(UniqueFd const&) = delete;
    UniqueFd& operator=(UniqueFd const&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Gives up ownership; the caller closes the descriptor.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held (keeping errno as it was) and takes `fd` instead.
    void reset(int fd = -1);
    // Closes the descriptor now and tells whether the system took it without an error (a write's last
    // error may show only here); errno says why when it did not. Holds nothing afterwards either way.
    [[nodiscard]] bool close();

  private:
    int m_fd = -1;
};

// Opens the absolute path `path` with `flags` (O_CLOEXEC is always added) and `mode`, following no
// symbolic link anywhere: neither in a folder on the way nor at the end (with O_PATH a link at the end
// is refused as well, rather than opened as a link). Uses openat2 with RESOLVE_NO_SYMLINKS where the
// kernel has it, otherwise walks the path one component at a time with O_NOFOLLOW. On failure returns
// an empty UniqueFd with errno set: ELOOP when a link (or a ".." component) was met, otherwise the
// system's own code (ENOENT, ENOTDIR, EACCES, ...). A relative path fails with EINVAL.
UniqueFd openWithoutLinks(std::string const& path, int flags, mode_t mode = 0);

// Whether openWithoutLinks uses openat2 on this kernel (asked once).
bool kernelOpensWithoutLinks();
// Makes openWithoutLinks take the component walk even where openat2 exists (tests of the fallback).
void useComponentWalkOnly(bool walkOnly);

// Opens the entry `name` of the folder `folder` for `flags` (O_NOFOLLOW and O_CLOEXEC are always
// added) only when it is a regular file, and stats it. Returns an empty UniqueFd with errno set when it
// is not: ELOOP for a link, EINVAL for a FIFO, device, socket or folder (EISDIR for a folder), or the
// system's code. The entry's type is looked at before it is opened, so a FIFO or a device is never
// opened; one that is swapped in between is opened without blocking (O_NONBLOCK) and then refused.
UniqueFd openRegularAt(int folder, std::string const& name, int flags, struct stat& status, mode_t mode = 0);

// Why readRegularFile (or openRegularFile) gave no bytes although the system reported no error.
enum class ReadRefusal {
    None,
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // larger than the limit
    UnknownSize, // reports a size of 0 but has bytes (a kernel file under /proc or /sys)
};

struct BoundedRead {
    MallocBuffer bytes;
    int error = 0; // errno of a failing system call (ELOOP: a link stands in the path)
    ReadRefusal refusal = ReadRefusal::None;
    std::uint64_t size = 0; // the size the file reported
    mode_t mode = 0;        // its type and permissions, where they were seen
};

// "folder", "FIFO", "character device", "block device", "socket", "symbolic link" or "regular file".
char const* fileTypeName(mode_t mode);

// A regular file opened for reading and checked as readRegularFile checks it, for a reader that takes
// its bytes later (the asset protocol streams them): `file` is open at offset 0 and holds `size` bytes
// as the file reported when it was opened; it is empty when the file failed (`error`) or was refused.
struct CheckedFile {
    UniqueFd file;
    int error = 0; // errno of a failing system call (ELOOP: a link stands in the path)
    ReadRefusal refusal = ReadRefusal::None;
    std::uint64_t size = 0;
    mode_t mode = 0;
};

// Opens the regular file at the absolute, link-free path `path` (its canonical form) for reading,
// never following a link and never blocking on a FIFO, and refuses what readRegularFile refuses: a file
// that is not regular, one above `limit` bytes, one that reports a size of 0 but has bytes. Any thread.
CheckedFile openRegularFile(std::string const& path, std::uint64_t limit);

// Reads the regular file at the absolute, link-free path `path` (its canonical form), never following
// a link and never blocking on a FIFO, whole but at most `limit` bytes: a larger file is refused
// before anything is read. Reads only as many bytes as the file reported when it was opened, so a file
// that grows meanwhile cannot take more memory than that. Any thread.
BoundedRead readRegularFile(std::string const& path, std::uint64_t limit);

constexpr std::uint64_t kNoReadLimit = std::numeric_limits<std::uint64_t>::max();

// Reads the whole file at `path`, a path the host or its build names itself (it may be relative and pass
// through symbolic links), at most `limit` bytes. A file that reports its size is read up to that size
// (one that grows meanwhile takes no more memory); one that reports 0 (a kernel file such as
// /proc/self/cmdline) is read to its end. Never blocks on a FIFO. Fails with one of
//
//     failed to read `<path>`: No such file or directory (os error 2)     (NotFound; other codes: Io)
//     failed to read `<path>`: Is a directory (os error 21)
//     failed to read `<path>`: not a regular file (a FIFO)
//     failed to read `<path>`: the file has 70000 bytes, more than the limit of 65536 bytes
//
// Any thread.
Result<MallocBuffer> readWholeFile(std::filesystem::path const& path, std::uint64_t limit = kNoReadLimit);

} // namespace host
