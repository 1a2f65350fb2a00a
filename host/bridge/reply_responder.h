// The reply responder: settles a page call by evaluating its reply script in the call's window.
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_call.h"
#include "host/bridge/outcome.h"
#include "host/platform_api/window.h"

#include <cstdint>

namespace host::bridge {

// Settles one call: evaluates the reply script for `outcome` (to `callback` when resolved, to `error`
// when rejected) in `window`. On the main thread it evaluates at once; from any other thread it posts
// the evaluation to the main thread. Holds no state.
void respond(platform_api::WindowHandle const& window, Outcome const& outcome, std::uint64_t callback, std::uint64_t error);

// Evaluates an already written reply script in `window`, as respond does. Takes the script by value so
// that a large one is moved, never copied, on its way to the main thread.
void respondWithScript(platform_api::WindowHandle const& window, std::string script);

// Shorthand for settling an accepted call with its own window and identifiers.
inline void settle(InvokeCall const& call, Outcome const& outcome) {
    respond(call.window, outcome, call.callback, call.error);
}

// Settles a call with an operation's result: resolved with its value, or rejected with its error's text.
inline void settleWith(InvokeCall const& call, Result<nlohmann::json> const& result) {
    if (result)
        settle(call, Outcome::resolved(*result));
    else
        settle(call, Outcome::rejected(result.error().text));
}

} // namespace host::bridge
