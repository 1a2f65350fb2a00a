// The "open_url" command: hands an http, https, mailto or tel address to the system's default handler
// for its scheme, and writes a short trace of each call to standard output.
#pragma once

#include "host/base/result.h"
#include "host/security/shell_open_pattern.h"
#include "host/platform_api/system_opener.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace host::commands {

inline constexpr std::string_view kOpenBrowserFailure = "Failed to open browser: ";
inline constexpr std::string_view kRefusedByPattern = "the address is not an http, https, mailto or tel address";
inline constexpr std::string_view kRefusedNul = "the address contains a NUL character";

class OpenUrl {
public:
    // `trace` receives the trace lines (standard output in the host); a failed write is ignored.
    OpenUrl(security::ShellOpenPattern const& pattern, platform_api::SystemOpener& opener, std::FILE* trace = stdout)
        : m_pattern(&pattern), m_opener(&opener), m_trace(trace) {}

    // Runs one call on the calling thread. Refuses an address that the shell-open pattern does not admit
    // or that holds a NUL; otherwise hands it unchanged to the system opener and waits for its answer.
    // Fails with "Failed to open browser: " and the reason.
    Result<void> operator()(std::string url) const;

private:
    void writeTraceLine(std::string_view text) const;

    security::ShellOpenPattern const* m_pattern;
    platform_api::SystemOpener* m_opener;
    std::FILE* m_trace;
};

} // namespace host::commands
