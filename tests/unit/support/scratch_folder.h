// Test support: a fresh folder under the system's temporary folder, removed with everything in it when
// the test ends, with helpers to lay out files, folders and symbolic links inside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace host::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelsor-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            m_root = std::filesystem::canonical(made);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    // The folder's canonical path.
    std::filesystem::path const& root() const { return m_root; }
    std::filesystem::path operator/(std::string_view relative) const { return m_root / relative; }

    // Writes `content` to root/relative, creating missing folders.
    std::filesystem::path file(std::string_view relative, std::string_view content = "content") const {
        std::filesystem::path const path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path folder(std::string_view relative) const {
        std::filesystem::path const path = m_root / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // Makes root/relative a symbolic link to `target`.
    std::filesystem::path link(std::string_view relative, std::filesystem::path const& target) const {
        std::filesystem::path const path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

  private:
    std::filesystem::path m_root;
};

// Reads a whole file; empty when it cannot be read.
inline std::string readWholeFile(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace host::testing
