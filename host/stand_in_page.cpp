// The stand-in asset server: the index page of the front-end folder, embedded by the assembler.
#include "host/stand_in_page.h"

#include "host/shell/app_origin.h"

#include <cstdlib>
#include <cstring>

#ifndef HOST_STAND_IN_PAGE
#error "HOST_STAND_IN_PAGE must name the index page to embed"
#endif

// Embeds the named file's bytes in read-only data at build time, between the two labels declared
// below; .previous returns to the section in use before.
asm(".section .rodata\n"
    ".balign 16\n"
    "hostStandInPageStart:\n"
    ".incbin \"" HOST_STAND_IN_PAGE "\"\n"
    "hostStandInPageEnd:\n"
    ".previous\n");
extern "C" char const hostStandInPageStart[];
extern "C" char const hostStandInPageEnd[];

namespace host {

shell::AssetServer makeStandInAssetServer() {
    return [](std::string const&) -> Result<assets::AssetResponse> {
        std::size_t const size = static_cast<std::size_t>(hostStandInPageEnd - hostStandInPageStart);
        // Each request gets its own heap copy. At least one byte is asked for, so an empty page
        // still gives a non-null buffer, and running out of memory aborts.
        void* body = std::malloc(size ? size : 1);
        if (!body)
            std::abort();
        std::memcpy(body, hostStandInPageStart, size);
        assets::AssetResponse response;
        response.contentType = "text/html";
        response.headers = {{"Content-Type", "text/html"}, {"Access-Control-Allow-Origin", std::string(shell::kAppOrigin)}};
        response.body = MallocBuffer(body, size);
        return response;
    };
}

} // namespace host
