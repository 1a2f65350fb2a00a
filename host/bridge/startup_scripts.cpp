// Assembling the start-up scripts from the embedded script files.
#include "host/bridge/startup_scripts.h"

#include "host/bridge/document_poster.h"
#include "host/bridge/startup_script_sources.h"
#include "host/config/security_settings.h"
#include "host/platform_api/web_view_messages.h"

#include <nlohmann/json.hpp>

#include <map>

namespace host::bridge {

namespace {

using Substitutions = std::map<std::string_view, std::string>;

constexpr std::string_view kPlaceholderStart = "__TEMPLATE_";
constexpr std::string_view kPlaceholderEnd = "__";

// A JSON literal of `text`, ASCII only, so the script text is plain ASCII whatever the labels hold.
std::string jsonLiteral(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Replaces each "__TEMPLATE_<NAME>__" of `source` by its substitution, in one pass: substituted text is
// not scanned again, so a value can never bring in a placeholder of its own. Unknown names stay.
std::string fill(std::string_view source, Substitutions const& substitutions) {
    std::string result;
    result.reserve(source.size() + 1024);
    std::size_t position = 0;
    while (true) {
        std::size_t const start = source.find(kPlaceholderStart, position);
        if (start == std::string_view::npos)
            break;
        std::size_t const end = source.find(kPlaceholderEnd, start + kPlaceholderStart.size());
        if (end == std::string_view::npos)
            break;
        std::string_view const name = source.substr(start, end + kPlaceholderEnd.size() - start);
        result.append(source.substr(position, start - position));
        auto const found = substitutions.find(name);
        result.append(found != substitutions.end() ? std::string_view(found->second) : name);
        position = start + name.size();
    }
    result.append(source.substr(position));
    return result;
}

std::string makeWindowListScript(StartupScriptInputs const& inputs) {
    nlohmann::json windows = nlohmann::json::array();
    for (auto const& label : inputs.windowLabels)
        windows.push_back({{"label", label}});
    nlohmann::json const currentWindow = {{"label", inputs.currentWindowLabel}};
    auto const dump = [](nlohmann::json const& value) {
        return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    return fill(js::kWindowListJs,
                {{"__TEMPLATE_WINDOWS__", dump(windows)}, {"__TEMPLATE_CURRENT_WINDOW__", dump(currentWindow)}});
}

std::string makeMainStartupScript(StartupScriptInputs const& inputs) {
    // convertFileSrc's addresses: the app origin with the protocol where the app's scheme name stands.
    std::string prefix;
    std::string suffix = "://" + std::string(platform_api::kAppHost);
    if (auto const at = inputs.appOrigin.find(inputs.appScheme);
        !inputs.appScheme.empty() && at != std::string_view::npos) {
        prefix = inputs.appOrigin.substr(0, at);
        suffix = inputs.appOrigin.substr(at + inputs.appScheme.size());
    }

    Substitutions const substitutions = {
        {"__TEMPLATE_OPERATING_SYSTEM_NAME__", jsonLiteral(inputs.operatingSystemName)},
        {"__TEMPLATE_MESSAGE_WRITER__", std::string(js::kMessageWriterJs)},
        {"__TEMPLATE_INVOKE_KEY__", jsonLiteral(inputs.invokeKey)},
        {"__TEMPLATE_API_NAMESPACES__", std::string(js::kApiNamespacesJs)},
        {"__TEMPLATE_FILE_SOURCE_PREFIX__", jsonLiteral(prefix)},
        {"__TEMPLATE_FILE_SOURCE_SUFFIX__", jsonLiteral(suffix)},
        {"__TEMPLATE_ASSET_SCHEME__", jsonLiteral(inputs.assetScheme)},
        {"__TEMPLATE_PATTERN_NAME__", jsonLiteral(config::kBrownfieldPatternName)},
    };

    // One function, run at once, so that the parts share the built-ins and helpers of the shared part
    // while none of them is reachable from the page. Strict mode keeps page functions that the parts
    // call from reaching the parts' own functions through `caller`.
    std::string script = "(function () {\n\"use strict\";\n";
    script += fill(js::kMainSharedJs, substitutions);
    if (inputs.freezePrototype)
        script += fill(js::kFreezePrototypeJs, substitutions);
    script += fill(js::kPatternJs, substitutions);
    script += fill(js::kIpcJs, substitutions);
    if (inputs.globalBridge)
        script += fill(js::kGlobalApiJs, substitutions);
    script += fill(js::kEventListeningJs, substitutions);
    script += fill(js::kCoreJs, substitutions);
    script += fill(js::kEventJs, substitutions);
    script += fill(js::kPageLoadNoticeJs, substitutions);
    script += "})();\n";
    return script;
}

} // namespace

std::vector<std::string> makeStartupScripts(StartupScriptInputs const& inputs) {
    std::vector<std::string> scripts(kStartupScriptCount);
    scripts[kWebViewLayerScript] =
        fill(js::kWebViewLayerJs, {{"__TEMPLATE_POSTER_NAME__", jsonLiteral(kDocumentPosterProperty)},
                                   {"__TEMPLATE_CLOSE_TEXT__", jsonLiteral(kCloseRequestText)}});
    scripts[kPostingScript] =
        fill(js::kPostingJs, {{"__TEMPLATE_MESSAGE_WRITER__", std::string(js::kMessageWriterJs)}});
    scripts[kWindowListScript] = makeWindowListScript(inputs);
    scripts[kMainStartupScript] = makeMainStartupScript(inputs);
    return scripts;
}

} // namespace host::bridge
