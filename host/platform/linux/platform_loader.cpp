// Loading the platform layer's module, and the process's platform in front of it.
#include "host/platform/linux/platform_loader.h"

#include "host/base/system_error_text.h"
#include "host/platform/linux/system_random_source.h"

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#ifndef HOST_PLATFORM_MODULE
#error "HOST_PLATFORM_MODULE names the platform layer's module file"
#endif

namespace host::gtk {

namespace {

std::filesystem::path modulePath() {
    std::error_code error;
    auto const executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : executable.parent_path()) / HOST_PLATFORM_MODULE;
}

// The analogue of a missing engine runtime: whatever kept the loader from loading the engine, no
// usable engine was found, which the system's "file not found" says.
Error engineMissing(std::string const& reason) {
    return makeError(ErrorKind::System,
                     "the web engine could not be loaded (" + reason + "): " + systemErrorText(ENOENT));
}

// The opener while no platform module is loaded: every address is refused with the loader's reason.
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

class LinuxPlatform final : public platform::Platform {
  public:
    Result<void> loadEngine() override {
        if (m_module)
            return {};
        // Global, so that the toolkit finds its own symbols by name as it does when linked.
        void* module = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!module)
            return engineMissing(loaderReason("the module could not be loaded"));
        auto const factory = reinterpret_cast<platform::PlatformFactory>(dlsym(module, platform::kPlatformFactoryName));
        if (!factory)
            return engineMissing(loaderReason("the module has no platform"));
        m_module = factory();
        return {};
    }

    platform_api::RandomSource randomSource() override { return systemRandomSource(); }

    // Everything else needs the module, which the run step loaded first.
    Result<void> startToolkit() override { return module().startToolkit(); }
    security::UserFolders userFolders() override { return module().userFolders(); }
    std::optional<std::string> preferredLocale() override { return module().preferredLocale(); }
    Result<void> makeWebContext(platform::WebContextOptions const& options, assets::AssetServer const& server,
                                assets::LocalAssetServer const& localServer) override {
        return module().makeWebContext(options, server, localServer);
    }
    Result<std::shared_ptr<platform::PlatformWindow>> createWindow(config::WindowSettings const& settings,
                                                                   assets::RgbaIcon const& icon) override {
        return module().createWindow(settings, icon);
    }
    Result<void> attachWebView(platform::PlatformWindow& window, config::WindowSettings const& settings,
                               std::vector<std::string> const& startupScripts,
                               platform::BuildFailureHandler const& failStart) override {
        return module().attachWebView(window, settings, startupScripts, failStart);
    }
    std::shared_ptr<modules::NativeModules> makeNativeModules(platform::NativeModuleInputs inputs) override {
        return module().makeNativeModules(std::move(inputs));
    }
    void runEventLoop() override { module().runEventLoop(); }
    void quitEventLoop() override { module().quitEventLoop(); }
    void releaseWebContext() override { module().releaseWebContext(); }

    std::shared_ptr<platform_api::SystemOpener> systemOpener() override {
        if (!m_module && !loadEngine())
            return std::make_shared<MissingOpener>(m_failure);
        return m_module->systemOpener();
    }

  private:
    // The loader's own words for why the last load failed.
    std::string loaderReason(char const* fallback) {
        char const* reason = dlerror();
        m_failure = reason ? reason : fallback;
        return m_failure;
    }

    platform::Platform& module() { return *m_module; }

    platform::Platform* m_module = nullptr;
    std::string m_failure;
};

} // namespace

platform::Platform& linuxPlatform() {
    static LinuxPlatform platform;
    return platform;
}

} // namespace host::gtk
