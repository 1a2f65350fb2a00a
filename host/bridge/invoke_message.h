// The page-to-host message of one call, read strictly from the text that the page posted.
//
//     auto message = readInvokeMessage(R"({"cmd":"open_url","callback":1,"error":2,"url":"https://x"})");
//     if (!message) report(message.error().text);
#pragma once

#include "host/base/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::bridge {

// Top-level keys that the message reader takes for itself; every other key is an argument.
inline constexpr std::string_view kCommandKey = "cmd";
inline constexpr std::string_view kCallbackKey = "callback";
inline constexpr std::string_view kErrorKey = "error";
inline constexpr std::string_view kModuleKey = "__hostModule";
inline constexpr std::string_view kInvokeKeyKey = "__HOST_INVOKE_KEY__";

struct InvokeMessage {
    std::string command;                                 // `cmd`, exactly as received
    std::uint64_t callback = 0;                          // success-callback identifier
    std::uint64_t error = 0;                             // failure-callback identifier
    std::optional<std::string> module;                   // `__hostModule`, on a built-in module call
    std::optional<std::string> invokeKey;                // `__HOST_INVOKE_KEY__`, when the message carries one
    nlohmann::json arguments = nlohmann::json::object(); // every other top-level key
};

// The deepest nesting of arrays and objects that a message may have (the message object is level 1).
inline constexpr std::size_t kMaxMessageDepth = 128;

// Reads `text` as one InvokeMessage. The text must be exactly one JSON object (JSON white space around it
// allowed, nothing else: no byte order mark, no trailing text, no raw NUL byte anywhere) in which no object anywhere
// repeats a key; `cmd` must be a string; `callback` and `error` must be JSON integers from 0 to 2^64 - 1 written
// without a fraction or an exponent ("1.0" and "1e2" are refused; "-0" is the integer zero); `__hostModule` and
// `__HOST_INVOKE_KEY__` must be strings when present. Strings must be valid UTF-8; an escaped surrogate
// without its partner ("\ud800") is read as U+FFFD. Arrays and objects may nest at most kMaxMessageDepth
// levels deep, so that nothing that later walks the value recursively can exhaust the stack. Refuses
// anything else with Error{InvalidInput, a description of the fault}; the description quotes at most
// the one token at which reading stopped. Never throws; reading itself is not recursive.
Result<InvokeMessage> readInvokeMessage(std::string_view text);

} // namespace host::bridge
