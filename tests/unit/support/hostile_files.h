// Test support: files that a reader must not wait on or read whole (a FIFO, a socket, sparse files of any
// size), and a helper thread that keeps swapping a real folder and a link to another folder under one
// name, as a local process racing the host's scope checks would.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace host::testing {

inline bool makeFifo(std::filesystem::path const& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// A socket file; it stays after the socket that made it is closed.
inline bool makeSocketFile(std::filesystem::path const& path) {
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    bool const bound = ::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A file of `size` bytes that takes no room on the disk.
inline bool makeSparseFile(std::filesystem::path const& path, std::uint64_t size) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool const sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return sized;
}

// Swaps the entries `a` and `b` of one folder (atomically, with RENAME_EXCHANGE) as fast as it can on a
// thread of its own until it goes; counts the swaps.
class EntrySwapper {
  public:
    EntrySwapper(std::filesystem::path a, std::filesystem::path b)
        : m_a(std::move(a)), m_b(std::move(b)), m_thread([this] {
              while (!m_stop.load()) {
                  if (::renameat2(AT_FDCWD, m_a.c_str(), AT_FDCWD, m_b.c_str(), RENAME_EXCHANGE) == 0)
                      m_swaps.fetch_add(1);
                  std::this_thread::yield();
              }
          }) {}
    ~EntrySwapper() {
        m_stop.store(true);
        m_thread.join();
    }
    std::uint64_t swaps() const { return m_swaps.load(); }

  private:
    std::filesystem::path m_a;
    std::filesystem::path m_b;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_swaps{0};
    std::thread m_thread;
};

} // namespace host::testing
