// The reply responder: settles a page call by evaluating its reply script in the call's window.
#pragma once

#include "host/base/result.h"
#include "host/bridge/invoke_call.h"
#include "host/bridge/outcome.h"
#include "host/platform_api/window.h"

#include <cstdint>

namespace host::bridge {

// Settles one call: evaluates the reply script for `outcome` (to `callback` when resolved, to `error`
// when rejected) in `window`, or hands a window that takes replies (platform_api::Window::takesReplies) the
// value itself where it has such a form, which the page receives exactly as from the script. On the main
// thread it goes to the window at once; from any other thread it is posted to the main thread. The value
// is moved, never copied, when the outcome is given as a temporary. Holds no state.
void respond(platform_api::WindowHandle const& window, Outcome outcome, std::uint64_t callback, std::uint64_t error);

// Evaluates an already written reply script in `window`, as respond does. Takes the script by value so
// that a large one is moved, never copied, on its way to the main thread.
void respondWithScript(platform_api::WindowHandle const& window, std::string script);

// Shorthand for settling an accepted call with its own window and identifiers.
inline void settle(InvokeCall const& call, Outcome outcome) {
    respond(call.window, std::move(outcome), call.callback, call.error);
}

// Settles a call with an operation's result: resolved with its value, or rejected with its error's text.
inline void settleWith(InvokeCall const& call, Result<nlohmann::json> const& result) {
    if (result)
        settle(call, Outcome::resolved(*result));
    else
        settle(call, Outcome::rejected(result.error().text));
}

} // namespace host::bridge
