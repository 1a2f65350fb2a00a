// Labelled windows made and managed from the page.
#include "host/platform/linux/native/window_module.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/managed_window.h"
#include "host/platform/linux/native/drop_target.h"
#include "host/platform/linux/native/window_lookup.h"

namespace host::gtk {

namespace {

using bridge::Outcome;
using bridge::settleWith;

} // namespace

// insert_or_assign replaces any traits left by an earlier window with the same label.
void WindowModule::adopt(std::shared_ptr<NativeWindow> const& window, config::WindowSettings const& settings) {
    m_traits.insert_or_assign(settings.label, WindowTraits::from(settings));
    if (settings.fileDropEnabled)
        installDropTarget(window, m_drop);
}

void WindowModule::handle(bridge::InvokeCall const& call, modules::WindowMessage const& message) {
    if (message.operation == modules::WindowOperation::CreateWebview) {
        auto const found = message.message.find("options");
        // A message without "options" is decoded from null json, so the decoder alone decides
        // between defaults and an error.
        auto settings = modules::decodeWebviewOptions(found != message.message.end() ? *found : nlohmann::json());
        if (!settings)
            return settleWith(call, settings.error());
        auto opened = m_openWindow(*settings);
        if (!opened)
            return settleWith(call, opened.error());
        // A created window that is not native gets no traits or drop target here.
        if (auto native = std::dynamic_pointer_cast<NativeWindow>(*opened))
            adopt(native, *settings);
        return settleWith(call, nlohmann::json(nullptr));
    }

    // "manage"
    std::string const label = message.label ? *message.label : call.window ? call.window->label() : std::string();
    std::shared_ptr<NativeWindow> const window = nativeWindowOf(m_windows, label);
    if (!window || !window->gtkWindow())
        return settleWith(call, makeError(ErrorKind::Refused, modules::noWindowLabelled(label)));
    auto traits = m_traits.find(label);
    // Windows never adopted get default traits, created on their first manage call.
    if (traits == m_traits.end())
        traits = m_traits.emplace(label, WindowTraits{}).first;
    GtkManagedWindow managed(window, traits->second);
    // The router read the sub-operation's name into its place in the list; the name is not read again.
    settleWith(call, modules::manageWindow(managed, message.manageIndex, message.payload));
}

} // namespace host::gtk
