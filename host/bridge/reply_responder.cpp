// The reply responder shared by every window.
#include "host/bridge/reply_responder.h"

#include "host/base/utf8.h"

#include "host/bridge/invoke_reply.h"
#include "host/platform_api/main_thread.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace host::bridge {

namespace {

// The reply for `outcome` as a value, when it has such a form; otherwise the reply goes as a script. The
// forms give the page exactly the value that the reply script's literal would: a string as it is (one
// with a NUL character goes as a script, a window takes none), a number as the double that its decimal
// text reads as, a non-finite number as null (the writer's text for it), and an object or array whose
// text the script would read with JSON.parse as that text. A smaller object or array is a literal in
// the script, whose "__proto__" keys set prototypes; it goes as a script.
std::optional<platform_api::PageReply> pageReplyOf(Outcome&& outcome, std::uint64_t callback, std::uint64_t error) {
    using Form = platform_api::PageReply::Form;
    platform_api::PageReply reply;
    reply.id = std::to_string(outcome.kind == Outcome::Kind::Resolved ? callback : error);
    auto& value = outcome.value;
    switch (value.type()) {
    case nlohmann::json::value_t::string: {
        auto& text = value.get_ref<std::string&>();
        if (text.find('\0') != std::string::npos || !isValidUtf8(text))
            return std::nullopt;
        reply.form = Form::Text;
        reply.text = std::move(text);
        return reply;
    }
    case nlohmann::json::value_t::null:
        reply.form = Form::Null;
        return reply;
    case nlohmann::json::value_t::boolean:
        reply.form = value.get<bool>() ? Form::True : Form::False;
        return reply;
    case nlohmann::json::value_t::number_integer:
        reply.form = Form::Number;
        reply.number = static_cast<double>(value.get<std::int64_t>());
        return reply;
    case nlohmann::json::value_t::number_unsigned:
        reply.form = Form::Number;
        reply.number = static_cast<double>(value.get<std::uint64_t>());
        return reply;
    case nlohmann::json::value_t::number_float: {
        double const number = value.get<double>();
        reply.form = std::isfinite(number) ? Form::Number : Form::Null;
        reply.number = number;
        return reply;
    }
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::array: {
        std::string json;
        try {
            json = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        } catch (nlohmann::json::exception const&) {
            return std::nullopt;
        }
        if (json.size() <= kJsonParseThreshold || json.size() >= kMaxEscapedLength)
            return std::nullopt;
        reply.form = Form::JsonText;
        reply.text = std::move(json);
        return reply;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void respond(platform_api::WindowHandle const& window, Outcome outcome, std::uint64_t callback, std::uint64_t error) {
    if (!window)
        return;
    if (window->takesReplies()) {
        if (auto reply = pageReplyOf(std::move(outcome), callback, error)) {
            if (platform_api::isMainThread()) {
                window->deliverReply(std::move(*reply));
                return;
            }
            platform_api::postToMainThread(
                [window, reply = std::move(*reply)]() mutable { window->deliverReply(std::move(reply)); });
            return;
        }
    }
    respondWithScript(window, makeInvokeReply(outcome, callback, error));
}

void respondWithScript(platform_api::WindowHandle const& window, std::string script) {
    if (!window)
        return;
    if (platform_api::isMainThread()) {
        window->evaluateScript(script);
        return;
    }
    platform_api::postToMainThread([window, script = std::move(script)] { window->evaluateScript(script); });
}

} // namespace host::bridge
