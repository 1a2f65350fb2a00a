// The start-up script files of host/bridge/js/, embedded at build time (cmake/startup_scripts.cmake).
// Each is the file's text unchanged, with its "__TEMPLATE_...__" placeholders still in it.
#pragma once

#include <string_view>

namespace host::bridge::js {

extern std::string_view const kWebViewLayerJs;
extern std::string_view const kMessageWriterJs;
extern std::string_view const kPostingJs;
extern std::string_view const kWindowListJs;
extern std::string_view const kMainSharedJs;
extern std::string_view const kFreezePrototypeJs;
extern std::string_view const kPatternJs;
extern std::string_view const kIpcJs;
extern std::string_view const kGlobalApiJs;
extern std::string_view const kApiNamespacesJs;
extern std::string_view const kEventListeningJs;
extern std::string_view const kCoreJs;
extern std::string_view const kEventJs;
extern std::string_view const kPageLoadNoticeJs;

} // namespace host::bridge::js
