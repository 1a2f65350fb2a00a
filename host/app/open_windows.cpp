// The one way the host opens a labelled window, and the registry of the open ones.
#include "host/app/open_windows.h"

#include "host/app/language_tag.h"
#include "host/app/profile_folder.h"
#include "host/app/start_address.h"
#include "host/bridge/window_preparation.h"
#include "host/modules/native_modules.h"

#include <algorithm>

namespace host::app {

// Keeps the cause's kind and puts the label in front of its text: label "main" with cause "no
// display" gives "window `main` could not be created: no display".
Error windowError(std::string const& label, Error const& cause) {
    return makeError(cause.kind, "window `" + label + "` could not be created: " + cause.text);
}

Error webViewError(std::string const& label, Error const& cause) {
    return makeError(cause.kind, "web view of window `" + label + "` could not be created: " + cause.text);
}

OpenWindows::OpenWindows(platform::Platform& platform, ApplicationBuilder const& builder,
                         ApplicationContext const& context, platform::BuildFailureHandler failStart)
    : m_platform(platform), m_builder(builder), m_context(context), m_failStart(std::move(failStart)) {}

OpenWindows::~OpenWindows() {
    // Newest first, the reverse of making; the windows go before the context their web views use.
    m_lastWindowClosed = nullptr;
    while (!m_windows.empty()) {
        auto window = std::move(m_windows.back());
        m_windows.pop_back();
        // Both handlers are dropped before the registry's reference goes, so the window can no
        // longer call remove on this registry or post to the message sink while the registry is
        // being emptied.
        window->setDestroyHandler(nullptr);
        window->setMessageHandler(nullptr);
    }
    // The sink goes after every window and before the web context, which is released only if
    // ensureWebContext made it.
    m_messageSink = nullptr;
    if (m_hasWebContext)
        m_platform.releaseWebContext();
}

// Linear search; open refuses a label in use, so at most one window matches, and a null handle
// means none.
platform_api::WindowHandle OpenWindows::windowByLabel(std::string_view label) const {
    auto found = std::find_if(m_windows.begin(), m_windows.end(),
                              [label](auto const& window) { return window->label() == label; });
    return found == m_windows.end() ? nullptr : *found;
}

std::vector<std::string> OpenWindows::windowLabels() const {
    std::vector<std::string> labels;
    for (auto const& window : m_windows)
        labels.push_back(window->label());
    return labels;
}

// The web view's environment: the profile folder, the language and the one web context.
Result<void> OpenWindows::ensureWebContext() {
    // Made once, with the first window that opens; later windows reuse it, and a failure leaves
    // the flag false so the next open tries again.
    if (m_hasWebContext)
        return {};
    auto const& configuration = *m_context.configuration;
    platform::WebContextOptions options;
    options.profileFolder =
        profileFolderFor(m_platform.userFolders().dataHome.string(), configuration.packaging.identifier);
    if (options.profileFolder) {
        if (auto created = ensureProfileFolder(*options.profileFolder); !created)
            return created.error();
    }
    // An unset locale, or one such as "C" that names no language, leaves the language unset;
    // "de_DE.UTF-8" gives "de-DE".
    if (auto const locale = m_platform.preferredLocale())
        options.language = languageTagFor(*locale);
    if (auto made = m_platform.makeWebContext(options, m_context.assetServer, m_context.localAssetServer); !made)
        return made.error();
    m_hasWebContext = true;
    return {};
}

Result<std::shared_ptr<platform::PlatformWindow>> OpenWindows::open(config::WindowSettings const& settings,
                                                                    std::vector<std::string> const& windowLabels) {
    // Checked before anything is made, so a refused label leaves no window or scripts behind.
    if (windowByLabel(settings.label))
        return makeError(ErrorKind::Refused, modules::windowLabelTaken(settings.label));
    // Preparing: the bridge's start-up scripts for this window.
    std::vector<std::string> const scripts = m_builder.startupScriptMaker()(
        bridge::WindowPreparation{settings, windowLabels, m_builder.invokeKey(), *m_context.configuration});
    auto window = m_platform.createWindow(settings, m_context.windowIcon);
    if (!window)
        return windowError(settings.label, window.error());
    // The window extra engine arguments are kept in the configuration; the Linux engine takes none.
    if (auto environment = ensureWebContext(); !environment)
        return webViewError(settings.label, environment.error());
    // The engine's own failure while it starts is this web view's build error.
    platform::BuildFailureHandler const failStart = [this, &label = settings.label](Error const& failure) {
        m_failStart(webViewError(label, failure));
    };
    // The window made above is not registered yet, so returning here drops it without a registry
    // entry.
    if (auto attached = m_platform.attachWebView(**window, settings, scripts, failStart); !attached)
        return webViewError(settings.label, attached.error());

    (*window)->setMessageHandler([this](platform_api::WindowHandle const& handle, std::string const& text) {
        // A text that arrives while no sink is set is dropped.
        if (m_messageSink)
            m_messageSink(handle, text);
    });
    (*window)->setDestroyHandler([this](std::string const& label) { remove(label); });
    // Registered only after every step succeeded, so windowByLabel and windowLabels only ever see
    // a fully built window.
    m_windows.push_back(*window);
    return *window;
}

void OpenWindows::navigate(platform::PlatformWindow& window, config::WindowSettings const& settings) const {
    window.navigate(startAddressFor(settings.url, m_context.configuration->build.distributionSource));
}

void OpenWindows::remove(std::string const& label) {
    std::erase_if(m_windows, [&label](auto const& window) { return window->label() == label; });
    // Fires only when the registry becomes empty; the destructor clears the handler first, so
    // teardown never triggers it.
    if (m_windows.empty() && m_lastWindowClosed)
        m_lastWindowClosed();
}

} // namespace host::app
