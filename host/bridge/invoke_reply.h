// The reply script that settles one page call, as the host evaluates it in the page.
#pragma once

#include "host/base/result.h"
#include "host/bridge/outcome.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host::bridge {

// The name of the host's native side in the bridge's own page messages (tagged kHostLogTag).
inline constexpr char kNativeSideName[] = "the native host";

// Objects and arrays whose JSON text is longer than this reach the page through JSON.parse.
inline constexpr std::size_t kJsonParseThreshold = 10240;
// The single-quoted form is given up from this length on (2^30 - 2 bytes).
inline constexpr std::size_t kMaxEscapedLength = (std::size_t{1} << 30) - 2;

// The reply value text for an already written compact JSON text: the text itself, or for an object or
// array longer than kJsonParseThreshold, JSON.parse('…') with every backslash and quote escaped.
std::string replyValueText(std::string const& json);

// The script that calls window["_" + id] with `valueText`, or warns on the console when that callback
// property is gone.
std::string makeReplyScript(std::uint64_t id, std::string const& valueText);

// The reply that resolves `callback` with `bytes` as a JSON array of numbers, the same text that
// makeInvokeReply writes for such an array, written in one pass straight from the bytes: the script is
// sized exactly before it is filled, so it takes no more memory than its own length.
std::string makeByteArrayReply(std::span<unsigned char const> bytes, std::uint64_t callback);

// The reply that resolves `callback` with the string `text`, which must be valid UTF-8 (the caller has
// checked it): the same text that makeInvokeReply writes for that string, escaped in one pass straight
// from `text` into the script, which is sized exactly before it is filled.
std::string makeTextReply(std::string_view text, std::uint64_t callback);

// The whole reply for `outcome`: to `callback` when resolved, to `error` when rejected. A value that the
// JSON writer cannot write (a string that is not valid UTF-8) goes to `error` with the writer's text.
// The JSON text is the writer's compact form, measured first and then written once into the script.
std::string makeInvokeReply(Outcome const& outcome, std::uint64_t callback, std::uint64_t error);

} // namespace host::bridge
