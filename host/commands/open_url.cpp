// The "open_url" command.
#include "host/commands/open_url.h"

#include "host/base/log_tag.h"

namespace host::commands {

void OpenUrl::writeTraceLine(std::string_view text) const {
    if (!m_trace)
        return;
    std::string line;
    // Every trace line starts with the host's log tag.
    line.reserve(kHostLogTag.size() + text.size() + 2);
    line.append(kHostLogTag).append(" ").append(text).append("\n");
    // The trace never changes the outcome: a short or failed write is dropped.
    (void)std::fwrite(line.data(), 1, line.size(), m_trace);
    (void)std::fflush(m_trace);
}

Result<void> OpenUrl::operator()(std::string url) const {
    writeTraceLine(std::string(42, '='));
    writeTraceLine("open_url command called");
    writeTraceLine("URL: " + url);

    std::string const& operation = m_opener->operationName();
    auto fail = [&](std::string const& reason) -> Result<void> {
        writeTraceLine("ERROR: " + operation + "() failed: " + reason);
        return makeError(ErrorKind::Refused, std::string(kOpenBrowserFailure) + reason);
    };

    // A NUL would cut the address short on its way to the system, so it is refused wherever it stands.
    if (url.find('\0') != std::string::npos)
        return fail(std::string(kRefusedNul));
    if (!m_pattern->admits(url))
        return fail(std::string(kRefusedByPattern));

    auto opened = m_opener->open(url);
    if (!opened)
        return fail(opened.error().text);
    writeTraceLine("SUCCESS: " + operation + "() completed");
    return {};
}

} // namespace host::commands
