// The engine loader stand-in and the hooks that tests set.
#include "host/platform/linux/engine_hooks.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace host::gtk {

namespace {

EngineHooks& hooks() {
    static EngineHooks instance;
    return instance;
}

// The helper programs the engine starts for every web view; without them it cannot show a page.
constexpr char const* kHelperPrograms[] = {"WebKitWebProcess", "WebKitNetworkProcess"};
constexpr char kHelperFolder[] = "webkit2gtk-4.1";

} // namespace

void setEngineHooks(EngineHooks newHooks) {
    hooks() = std::move(newHooks);
}

EngineHooks const& engineHooks() {
    return hooks();
}

Result<void> checkEngineRuntime() {
    Dl_info info{};
    // The engine finds its helpers in a folder fixed when it was built, next to its library or under the
    // prefix's libexec folder; dladdr tells where the library was loaded from.
    if (!dladdr(reinterpret_cast<void*>(&webkit_web_view_new), &info) || !info.dli_fname)
        return {};
    std::filesystem::path const libraryFolder = std::filesystem::path(info.dli_fname).parent_path();
    std::vector<std::filesystem::path> const candidates = {
        libraryFolder / kHelperFolder,
        libraryFolder.parent_path() / "libexec" / kHelperFolder,
    };
    for (auto const& folder : candidates) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            continue;
        for (char const* program : kHelperPrograms) {
            if (!std::filesystem::exists(folder / program, error)) {
                return makeError(ErrorKind::System, "the web engine's runtime is missing " +
                                                        (folder / program).string() + ": " + std::strerror(ENOENT) +
                                                        " (os error " + std::to_string(ENOENT) + ")");
            }
        }
        return {};
    }
    return makeError(ErrorKind::System, "the web engine's runtime is missing " + candidates.front().string() + ": " +
                                            std::strerror(ENOENT) + " (os error " + std::to_string(ENOENT) + ")");
}

} // namespace host::gtk
