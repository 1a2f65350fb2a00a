// Labelled windows made and managed from the page.
#include "host/platform/linux/native/window_module.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/managed_window.h"
#include "host/platform/linux/native/drop_target.h"
#include "host/app/start_address.h"

namespace host::gtk {

namespace {

using bridge::Outcome;
using bridge::settleWith;

} // namespace

void WindowModule::adopt(std::shared_ptr<NativeWindow> const& window, config::WindowSettings const& settings) {
    m_traits.insert_or_assign(settings.label, WindowTraits::from(settings));
    if (settings.fileDropEnabled)
        installDropTarget(window, m_drop);
}

Result<void> WindowModule::createWindow(config::WindowSettings const& settings) {
    auto const& configuration = *m_context.configuration;
    // The window list the new page sees: every open window and itself.
    std::vector<std::string> labels = m_application.windowLabels();
    labels.push_back(settings.label);
    std::vector<std::string> const scripts = m_builder.startupScriptMaker()(
        bridge::WindowPreparation{settings, labels, m_builder.invokeKey(), configuration});
    auto window = NativeWindow::create(settings, m_context.windowIcon);
    if (!window)
        return window.error();
    // The engine runs already (window "main" has loaded with it), so no start-up check is needed again.
    (*window)->attachWebView(m_application.webContext(), settings, scripts);
    m_application.addWindow(*window);
    adopt(*window, settings);
    (*window)->navigate(app::startAddressFor(settings.url, configuration.build.distributionSource));
    return {};
}

void WindowModule::handle(bridge::InvokeCall const& call, modules::WindowMessage const& message) {
    if (message.operation == modules::WindowOperation::CreateWebview) {
        auto const found = message.message.find("options");
        auto settings = modules::decodeWebviewOptions(found != message.message.end() ? *found : nlohmann::json());
        if (!settings)
            return settleWith(call, settings.error());
        if (m_application.windowByLabel(settings->label))
            return settleWith(call, makeError(ErrorKind::Refused, modules::windowLabelTaken(settings->label)));
        if (auto created = createWindow(*settings); !created)
            return settleWith(call, created.error());
        return settleWith(call, nlohmann::json(nullptr));
    }

    // "manage"
    std::string const label = message.label ? *message.label : call.window ? call.window->label() : std::string();
    std::shared_ptr<NativeWindow> const window = m_application.nativeWindow(label);
    if (!window || !window->gtkWindow())
        return settleWith(call, makeError(ErrorKind::Refused, modules::noWindowLabelled(label)));
    auto traits = m_traits.find(label);
    if (traits == m_traits.end())
        traits = m_traits.emplace(label, WindowTraits{}).first;
    GtkManagedWindow managed(window, traits->second);
    // The router read the sub-operation's name into its place in the list; the name is not read again.
    settleWith(call, modules::manageWindow(managed, message.manageIndex, message.payload));
}

} // namespace host::gtk
