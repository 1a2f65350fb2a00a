// Making and removing temporary folders.
#include "tests/e2e/support/temporary_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace host::testing {

TemporaryFolder::TemporaryFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable buffer. It creates the
    // folder with owner-only permissions.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelsor-e2e-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        m_path = made;
    else
        std::abort();
}

TemporaryFolder::~TemporaryFolder() {
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace host::testing
