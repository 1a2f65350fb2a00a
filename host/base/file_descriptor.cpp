// Opening without links and bounded reads.
#include "host/base/file_descriptor.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host {

namespace {

std::atomic<bool> g_walkOnly{false};

// 1: openat2 works, -1: the kernel lacks it, 0: not asked yet.
std::atomic<int> g_openat2{0};

int retryOnInterrupt(auto call) {
    int result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

UniqueFd openByKernel(std::string const& path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // EAGAIN is the kernel's word for a resolution that a concurrent rename disturbed: ask again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int const fd = retryOnInterrupt(
            [&] { return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)); });
        if (fd >= 0 || errno != EAGAIN)
            return UniqueFd(fd);
    }
    return UniqueFd();
}

// Opens one component below `folder`; an intermediate one must be a folder that is no link.
UniqueFd openComponent(int folder, std::string const& name, int flags, mode_t mode) {
    int const fd = retryOnInterrupt([&] { return ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); });
    if (fd < 0) {
        // O_DIRECTORY with O_NOFOLLOW answers ENOTDIR for a link; tell it apart from a file in the way.
        struct stat status {};
        if (errno == ENOTDIR && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            errno = ELOOP;
        return UniqueFd();
    }
    UniqueFd opened(fd);
    if (flags & O_PATH) {
        // O_PATH with O_NOFOLLOW opens a link itself rather than refusing it.
        struct stat status {};
        if (::fstat(opened.get(), &status) != 0)
            return UniqueFd();
        if (S_ISLNK(status.st_mode)) {
            errno = ELOOP;
            return UniqueFd();
        }
    }
    return opened;
}

UniqueFd openByWalk(std::string const& path, int flags, mode_t mode) {
    UniqueFd folder(retryOnInterrupt([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!folder)
        return UniqueFd();
    std::string_view rest = std::string_view(path).substr(1);
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    if (rest.empty()) // the root itself
        return UniqueFd(retryOnInterrupt([&] { return ::open("/", flags | O_CLOEXEC, mode); }));
    while (true) {
        std::size_t const slash = rest.find('/');
        std::string const name(rest.substr(0, slash));
        std::string_view after = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        while (!after.empty() && after.front() == '/')
            after.remove_prefix(1);
        if (name == "..") {
            errno = ELOOP;
            return UniqueFd();
        }
        if (after.empty())
            return openComponent(folder.get(), name, flags, mode);
        if (name != ".") {
            UniqueFd next = openComponent(folder.get(), name, O_PATH | O_DIRECTORY, 0);
            if (!next)
                return UniqueFd();
            folder = std::move(next);
        }
        rest = after;
    }
}

bool hasParentComponent(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void UniqueFd::reset(int fd) {
    if (m_fd >= 0) {
        int const saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

bool UniqueFd::close() {
    return ::close(release()) == 0;
}

bool kernelOpensWithoutLinks() {
    int state = g_openat2.load();
    if (state == 0) {
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        UniqueFd const root(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how)));
        state = root ? 1 : -1;
        g_openat2.store(state);
    }
    return state > 0;
}

void useComponentWalkOnly(bool walkOnly) {
    g_walkOnly.store(walkOnly);
}

UniqueFd openWithoutLinks(std::string const& path, int flags, mode_t mode) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return UniqueFd();
    }
    // The kernel's resolution would take ".." without complaint; the paths handed here never have one.
    if (hasParentComponent(path)) {
        errno = ELOOP;
        return UniqueFd();
    }
    if (!g_walkOnly.load() && kernelOpensWithoutLinks())
        return openByKernel(path, flags | O_CLOEXEC, mode);
    return openByWalk(path, flags, mode);
}

UniqueFd openRegularAt(int folder, std::string const& name, int flags, struct stat& status, mode_t mode) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return UniqueFd();
    }
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) {
            errno = ELOOP;
            return UniqueFd();
        }
        if (!S_ISREG(status.st_mode)) {
            errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
            return UniqueFd();
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        return UniqueFd();
    }
    int const fd = retryOnInterrupt([&] {
        return ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    });
    if (fd < 0)
        return UniqueFd();
    UniqueFd opened(fd);
    if (::fstat(opened.get(), &status) != 0)
        return UniqueFd();
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    return opened;
}

char const* fileTypeName(mode_t mode) {
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISFIFO(mode))
        return "FIFO";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISSOCK(mode))
        return "socket";
    if (S_ISLNK(mode))
        return "symbolic link";
    return "regular file";
}

CheckedFile openRegularFile(std::string const& path, std::uint64_t limit) {
    CheckedFile checked;
    std::size_t const slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash + 1 == path.size()) {
        checked.error = EINVAL;
        return checked;
    }
    UniqueFd const folder = openWithoutLinks(slash == 0 ? std::string("/") : path.substr(0, slash),
                                             O_PATH | O_DIRECTORY);
    if (!folder) {
        checked.error = errno;
        return checked;
    }
    struct stat status {};
    UniqueFd file = openRegularAt(folder.get(), path.substr(slash + 1), O_RDONLY, status);
    checked.mode = status.st_mode;
    if (!file) {
        if (errno == EINVAL || errno == EISDIR)
            checked.refusal = ReadRefusal::NotRegular;
        else
            checked.error = errno;
        return checked;
    }
    checked.size = static_cast<std::uint64_t>(status.st_size);
    if (checked.size > limit) {
        checked.refusal = ReadRefusal::TooLarge;
        return checked;
    }
    if (checked.size == 0) {
        // Kernel files report a size of 0 and then produce bytes, some of them without end.
        // 64 bytes at offset 0: some of them (pagemap) answer only reads of whole 8-byte records.
        char probe[64];
        ssize_t const count = ::pread(file.get(), probe, sizeof probe, 0);
        if (count < 0) {
            checked.error = errno;
            return checked;
        }
        if (count > 0) {
            checked.refusal = ReadRefusal::UnknownSize;
            return checked;
        }
    }
    checked.file = std::move(file);
    return checked;
}

namespace {

// The bytes of the open file `fd` from its current offset: `reported` of them (the size the file
// reported; fewer when it shrank meanwhile), or, when it reported 0, as many as come before its end,
// which must be at most `limit`.
struct FilledBuffer {
    MallocBuffer bytes;
    int error = 0;          // errno of a failing read, ENOMEM
    bool overLimit = false; // an unsized file had more than `limit` bytes
};

FilledBuffer readOpenFile(int fd, std::uint64_t reported, std::uint64_t limit) {
    FilledBuffer result;
    constexpr std::size_t kFirstBlock = 64 * 1024;
    std::uint64_t const most = reported ? reported : limit;
    // An unsized file gets one byte more than its limit, so that a longer one is seen.
    std::uint64_t const wanted = reported ? reported : (limit == kNoReadLimit ? limit : limit + 1);
    if (wanted > std::numeric_limits<std::size_t>::max()) {
        result.error = ENOMEM;
        return result;
    }
    MallocBuffer buffer =
        MallocBuffer::allocate(reported ? static_cast<std::size_t>(reported)
                                        : std::min<std::size_t>(kFirstBlock, static_cast<std::size_t>(wanted)));
    if (!buffer.data()) {
        result.error = ENOMEM;
        return result;
    }
    std::size_t filled = 0;
    while (filled < wanted) {
        if (filled == buffer.size()) {
            // Only an unsized file gets here: its block doubles, up to the byte past its limit.
            std::size_t const grown = static_cast<std::size_t>(
                std::min<std::uint64_t>(wanted, std::max<std::uint64_t>(buffer.size() * 2, kFirstBlock)));
            if (!buffer.resize(grown)) {
                result.error = ENOMEM;
                return result;
            }
        }
        ssize_t const count = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.error = errno;
            return result;
        }
        if (count == 0)
            break; // the end (a sized file that shrank meanwhile)
        filled += static_cast<std::size_t>(count);
    }
    if (filled > most) {
        result.overLimit = true;
        return result;
    }
    if (filled != buffer.size() && !buffer.resize(filled)) {
        result.error = ENOMEM;
        return result;
    }
    result.bytes = std::move(buffer);
    return result;
}

} // namespace

BoundedRead readRegularFile(std::string const& path, std::uint64_t limit) {
    CheckedFile checked = openRegularFile(path, limit);
    BoundedRead read;
    read.error = checked.error;
    read.refusal = checked.refusal;
    read.size = checked.size;
    read.mode = checked.mode;
    if (!checked.file || read.size == 0)
        return read;
    FilledBuffer filled = readOpenFile(checked.file.get(), read.size, limit);
    read.error = filled.error;
    read.bytes = std::move(filled.bytes);
    return read;
}

namespace {

Error readWholeFailure(std::filesystem::path const& path, std::string const& reason, ErrorKind kind = ErrorKind::Io) {
    return makeError(kind, "failed to read `" + path.string() + "`: " + reason);
}

Error readWholeFailure(std::filesystem::path const& path, int code) {
    return readWholeFailure(path, std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")",
                            code == ENOENT ? ErrorKind::NotFound : ErrorKind::Io);
}

} // namespace

Result<MallocBuffer> readWholeFile(std::filesystem::path const& path, std::uint64_t limit) {
    // O_NONBLOCK: a FIFO is opened without waiting for a writer, and then refused.
    UniqueFd const file(
        retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    if (!file)
        return readWholeFailure(path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return readWholeFailure(path, errno);
    if (S_ISDIR(status.st_mode))
        return readWholeFailure(path, EISDIR);
    if (!S_ISREG(status.st_mode))
        return readWholeFailure(path, std::string("not a regular file (a ") + fileTypeName(status.st_mode) + ")");
    auto const size = static_cast<std::uint64_t>(status.st_size);
    std::string const limitText = "more than the limit of " + std::to_string(limit) + " bytes";
    if (size > limit)
        return readWholeFailure(path, "the file has " + std::to_string(size) + " bytes, " + limitText);
    FilledBuffer filled = readOpenFile(file.get(), size, limit);
    if (filled.overLimit)
        return readWholeFailure(path, "the file has " + limitText);
    if (filled.error)
        return readWholeFailure(path, filled.error);
    return std::move(filled.bytes);
}

} // namespace host
