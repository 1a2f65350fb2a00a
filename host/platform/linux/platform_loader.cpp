// The run step as the process sees it: it loads the platform layer's module, which links GTK and
// WebKitGTK, beside the executable, and hands the build to it. The executable itself links neither, so
// a missing engine library is a build error the host reports rather than the dynamic loader's refusal
// to start the process.
#include "host/base/system_error_text.h"
#include "host/platform/platform.h"
#include "host/app/run.h"
#include "host/platform_api/system_opener.h"

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#ifndef HOST_PLATFORM_MODULE
#error "HOST_PLATFORM_MODULE names the platform layer's module file"
#endif

namespace host::app {
using platform::Platform;
using platform::PlatformFactory;
using platform::kPlatformFactoryName;
using platform::webViewError;
using platform_api::SystemOpener;

namespace loading {

struct LoadedPlatform {
    Platform* platform = nullptr;
    // The loader's own words when the module or one of its libraries could not be loaded.
    std::string failure;
};

std::filesystem::path modulePath() {
    std::error_code error;
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : executable.parent_path()) / HOST_PLATFORM_MODULE;
}

// Loaded once, on first use, and kept for the rest of the process.
LoadedPlatform const& loadedPlatform() {
    static LoadedPlatform const loaded = [] {
        LoadedPlatform result;
        // Global, so that the toolkit finds its own symbols by name as it does when linked.
        void* module = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!module) {
            char const* reason = dlerror();
            result.failure = reason ? reason : "the module could not be loaded";
            return result;
        }
        auto const factory = reinterpret_cast<PlatformFactory>(dlsym(module, kPlatformFactoryName));
        if (!factory) {
            char const* reason = dlerror();
            result.failure = reason ? reason : "the module has no platform";
            return result;
        }
        result.platform = factory();
        return result;
    }();
    return loaded;
}

// The analogue of a missing engine runtime: whatever kept the loader from loading the engine, no
// usable engine was found, which the system's "file not found" says.
Error engineMissing(std::string const& reason) {
    return makeError(ErrorKind::System,
                     "the web engine could not be loaded (" + reason + "): " + systemErrorText(ENOENT));
}

// The opener while no platform could be loaded: every address is refused with the loader's reason.
class MissingOpener final : public platform_api::SystemOpener {
  public:
    explicit MissingOpener(std::string reason) : m_reason(std::move(reason)) {}
    std::string const& operationName() const override {
        static std::string const kName = "dlopen";
        return kName;
    }
    Result<void> open(std::string const&) override { return engineMissing(m_reason); }

  private:
    std::string m_reason;
};

} // namespace loading
using namespace loading;

Error run(ApplicationBuilder builder, ApplicationContext context, BuildFailureHandler failStart) {
    auto const& loaded = loadedPlatform();
    if (!loaded.platform) {
        // The engine is what the first window's web view is made with; without it nothing can be built.
        auto const& windows = context.configuration->windows;
        Error const missing = engineMissing(loaded.failure);
        return windows.empty() ? missing : webViewError(windows.front().label, missing);
    }
    return loaded.platform->run(std::move(builder), std::move(context), std::move(failStart));
}

} // namespace host::app

namespace host::platform_api {

std::shared_ptr<SystemOpener> systemOpener() {
    auto const& loaded = app::loading::loadedPlatform();
    if (!loaded.platform)
        return std::make_shared<app::loading::MissingOpener>(loaded.failure);
    return loaded.platform->systemOpener();
}

} // namespace host::platform_api
