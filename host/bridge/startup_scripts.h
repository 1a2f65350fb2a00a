// The start-up scripts that every document of a window runs before its own scripts, made from the
// embedded script files with the run's values written in as JSON.
//
//     auto scripts = makeStartupScripts({.invokeKey = key.text(), .windowLabels = {"main"}, .currentWindowLabel =
//     "main"}); for (auto const& script : scripts) addDocumentStartScript(script);  // in this order, in every frame
#pragma once

#include "host/platform_api/app_origin.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::bridge {

struct StartupScriptInputs {
    std::string_view invokeKey;            // the run's invoke key text
    std::vector<std::string> windowLabels; // every window label known when the window is prepared
    std::string currentWindowLabel;        // the label of the window whose documents run the scripts
    bool globalBridge = true;              // global bridge injection: the global API script
    bool freezePrototype = false;          // prototype freeze: Object.prototype frozen first
    std::string_view operatingSystemName = platform_api::kOperatingSystemName;
    std::string_view appOrigin = platform_api::kAppOrigin;     // convertFileSrc forms its addresses like this origin,
    std::string_view appScheme = platform_api::kAppScheme;     // with the protocol in place of this scheme name
    std::string_view assetScheme = platform_api::kAssetScheme; // convertFileSrc's default protocol
};

// Indexes of the scripts in the result of makeStartupScripts.
enum StartupScriptIndex : std::size_t {
    kWebViewLayerScript = 0, // `ipc`, the mouse texts
    kPostingScript = 1,      // `__HOST_POST_MESSAGE__`
    kWindowListScript = 2,   // `__HOST_METADATA__`
    kMainStartupScript = 3,  // pattern, IPC, global API, core and event scripts, page-load notice
    kStartupScriptCount = 4,
};

// Returns the four scripts in the order in which each document runs them. Every value is written in as a
// JSON literal, never joined in as raw text. The invoke key appears in the main start-up script only,
// outside every function that page script can reach. Any thread; reads no state.
std::vector<std::string> makeStartupScripts(StartupScriptInputs const& inputs);

} // namespace host::bridge
