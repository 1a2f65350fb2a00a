// The per-run invoke key: 16 random bytes, Z85-encoded to 20 characters. It is made once when the
// application builder is made and lives in memory only: never log, print or store it.
#pragma once

#include "host/base/result.h"
#include "host/platform_api/random_source.h"

#include <string>
#include <string_view>

namespace host::bridge {

class InvokeKey {
public:
    static constexpr std::size_t kByteCount = 16;
    static constexpr std::size_t kTextLength = 20;

    // Fills 16 bytes from `source` and encodes them. Fails with "failed to generate invoke key: " + the
    // source's error, of the source error's kind, when the source fails.
    static Result<InvokeKey> generate(platform_api::RandomSource const& source);

    // The key's text, for writing into a document's IPC script and nowhere else.
    std::string const& text() const { return m_text; }

    // Compares whole texts: same length and same bytes.
    bool matches(std::string_view candidate) const { return candidate == m_text; }

private:
    explicit InvokeKey(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

} // namespace host::bridge
