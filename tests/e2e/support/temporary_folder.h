// Test support: a fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>

namespace host::testing {

class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

} // namespace host::testing
