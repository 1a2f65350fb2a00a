// The registry of labelled windows.
#include "host/platform/linux/running_application.h"

#include <algorithm>

namespace host::gtk {

RunningApplication::~RunningApplication() {
    // Newest first, the reverse of making; the windows go before the context their web views use.
    m_lastWindowClosed = nullptr;
    // Each window leaves the list before its handlers are cleared, so if it ends here its destroy
    // handler cannot call removeWindow on a list being emptied, and no handler keeps this object's
    // address after it is gone.
    while (!m_windows.empty()) {
        auto window = std::move(m_windows.back());
        m_windows.pop_back();
        window->setDestroyHandler(nullptr);
        window->setMessageHandler(nullptr);
    }
    m_messageSink = nullptr;
    m_webContext.reset();
}

platform_api::WindowHandle RunningApplication::windowByLabel(std::string_view label) const {
    return nativeWindow(label);
}

std::shared_ptr<NativeWindow> RunningApplication::nativeWindow(std::string_view label) const {
    // A linear scan in creation order: if two windows share a label, the older one is found.
    auto found = std::find_if(m_windows.begin(), m_windows.end(),
                              [label](auto const& window) { return window->label() == label; });
    return found == m_windows.end() ? nullptr : *found;
}

std::vector<std::string> RunningApplication::windowLabels() const {
    std::vector<std::string> labels;
    for (auto const& window : m_windows)
        labels.push_back(window->label());
    return labels;
}

void RunningApplication::addWindow(std::shared_ptr<NativeWindow> window) {
    // Both handlers capture this, and the destructor clears them; a message that arrives while no
    // sink is set is dropped.
    window->setMessageHandler([this](platform_api::WindowHandle const& handle, std::string const& text) {
        if (m_messageSink)
            m_messageSink(handle, text);
    });
    window->setDestroyHandler([this](std::string const& label) { removeWindow(label); });
    m_windows.push_back(std::move(window));
}

void RunningApplication::removeWindow(std::string const& label) {
    // Every window with this label goes, and the handler runs whenever the list ends up empty,
    // even when nothing matched.
    std::erase_if(m_windows, [&label](auto const& window) { return window->label() == label; });
    if (m_windows.empty() && m_lastWindowClosed)
        m_lastWindowClosed();
}

} // namespace host::gtk
