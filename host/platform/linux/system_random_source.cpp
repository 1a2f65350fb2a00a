// The system's random source on Linux: getrandom(2), and reading /dev/urandom where that call fails.
#include "host/platform/linux/system_random_source.h"

#include "host/base/system_error_text.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace host::gtk {

namespace {

std::string systemMessage(char const* what, int code) {
    return std::string(what) + ": " + systemErrorText(code);
}

// getrandom may return fewer bytes than asked, so it is called again for the rest: 256 of 300
// bytes leaves 44 to ask for at offset 256.
Result<void> fillFromGetrandom(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t const count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            // A signal may interrupt a wait for the pool at boot; only that is worth a retry.
            if (errno == EINTR)
                continue;
            return makeError(ErrorKind::System, systemMessage("getrandom", errno));
        }
        filled += static_cast<std::size_t>(count);
    }
    return {};
}

// The "e" mode opens with close-on-exec. One fread must fill the whole span; a short read with no
// stream error, such as an early end of file, is reported as EIO.
Result<void> fillFromDevice(std::span<std::uint8_t> bytes) {
    std::FILE* device = std::fopen("/dev/urandom", "rbe");
    if (!device)
        return makeError(ErrorKind::System, systemMessage("/dev/urandom", errno));
    std::size_t const count = std::fread(bytes.data(), 1, bytes.size(), device);
    // errno is read before fclose, which may change it.
    int const code = std::ferror(device) ? errno : EIO;
    std::fclose(device);
    if (count != bytes.size())
        return makeError(ErrorKind::System, systemMessage("/dev/urandom", code));
    return {};
}

} // namespace

platform_api::RandomSource systemRandomSource() {
    return [](std::span<std::uint8_t> bytes) -> Result<void> {
        auto primary = fillFromGetrandom(bytes);
        if (primary)
            return primary;
        // The device fills the whole span again, overwriting any bytes getrandom wrote before it
        // failed; if both fail, the text joins the two messages, as in "getrandom: …;
        // /dev/urandom: …".
        auto fallback = fillFromDevice(bytes);
        if (fallback)
            return fallback;
        return makeError(ErrorKind::System, primary.error().text + "; " + fallback.error().text);
    };
}

} // namespace host::gtk
