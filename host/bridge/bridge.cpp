// Reading, testing and routing the messages that pages post.
#include "host/bridge/bridge.h"

#include "host/bridge/invoke_message.h"
#include "host/bridge/locality.h"
#include "host/bridge/reply_responder.h"
#include "host/platform_api/web_view_messages.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace host::bridge {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

void writeDiagnostic(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::string scopeRejectionText(std::string_view windowLabel, std::string_view address) {
    std::string text = "Scope not defined for window `";
    text += windowLabel;
    text += "` and URL `";
    text += address;
    text += "`. See ";
    text += kRemoteAccessDocumentation;
    return text;
}

std::string moduleNotEnabledText(std::string_view module) {
    std::string text = "The `";
    text += module;
    text += "` module is not enabled. You must enable one of its APIs in the allowlist.";
    return text;
}

std::string pluginNameOf(std::string_view command) {
    std::string withoutPrefixes;
    withoutPrefixes.reserve(command.size());
    std::size_t position = 0;
    while (position < command.size()) {
        if (command.substr(position).starts_with(kPluginPrefix)) {
            position += kPluginPrefix.size();
            continue;
        }
        withoutPrefixes.push_back(command[position++]);
    }
    return withoutPrefixes.substr(0, withoutPrefixes.find('|'));
}

std::string pluginNotFoundText(std::string_view command) {
    return "plugin " + pluginNameOf(command) + " not found";
}

std::string makeJsonErrorReport(std::string_view description) {
    std::string text(kJsonErrorPrefix);
    text += description;
    // The description may quote a token of the text, which need not be valid UTF-8; the replacement
    // character keeps the literal writable.
    return "console.error(" + nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

Bridge::Bridge(InvokeKey key, InvokeHandler invokeHandler)
    : m_key(std::move(key)), m_invokeHandler(std::move(invokeHandler)) {}

void Bridge::handleMessage(platform_api::WindowHandle const& window, std::string_view text) {
    if (!window)
        return;
    // The web view layer consumes its own texts; they carry no call.
    if (platform_api::isWebViewLayerText(text))
        return;

    auto message = readInvokeMessage(text);
    if (!message) {
        // Reported before the key test, so a malformed text without a key is reported too. The report
        // holds only the reader's description and goes to the page that posted the text.
        window->evaluateScript(makeJsonErrorReport(message.error().text));
        return;
    }

    if (!message->invokeKey) {
        writeDiagnostic(kMissingKeyLine);
        return;
    }
    if (!m_key.matches(*message->invokeKey)) {
        writeDiagnostic(kBadKeyLine);
        return;
    }

    // Locality is decided before the page-load notice is taken, but only matters for calls. The address
    // is that of the document that posted this text, as the web process vouched for it while delivering
    // it (platform_api::Window::currentUrl), never the address the web view is about to load.
    std::string const address = window->currentUrl();
    bool const allowed = mayCallHost(window->label(), address, m_remoteOrigins);

    if (message->command == kPageLoadCommand) {
        // The notice is never answered. Its `url` must be a string; otherwise it is ignored.
        auto const url = message->arguments.find("url");
        if (url == message->arguments.end() || !url->is_string())
            return;
        if (m_pageLoadHandler)
            m_pageLoadHandler(window, url->get<std::string>());
        return;
    }

    InvokeCall call{window, std::move(message->command), std::move(message->arguments), message->callback,
                    message->error};
    if (!allowed) {
        // Neither the app origin nor a remote origin that the security section lets call this window
        // (the list is empty in this host).
        settle(call, Outcome::rejected(scopeRejectionText(window->label(), address)));
        return;
    }
    if (message->module) {
        if (!m_moduleRouter) {
            settle(call, Outcome::rejected(moduleNotEnabledText(*message->module)));
            return;
        }
        m_moduleRouter(*message->module, std::move(call));
        return;
    }
    if (call.command.starts_with(kPluginPrefix)) {
        // No plug-in is registered in this host.
        settle(call, Outcome::rejected(pluginNotFoundText(call.command)));
        return;
    }
    if (!m_invokeHandler) {
        settle(call, Outcome::rejected(std::string(kNoCommandHandlerText)));
        return;
    }
    m_invokeHandler(std::move(call));
}

} // namespace host::bridge
