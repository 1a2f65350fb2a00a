// Routing built-in module calls.
#include "host/modules/module_router.h"

#include "host/bridge/invoke_reply.h"
#include "host/bridge/reply_responder.h"
#include "host/modules/app_module.h"
#include "host/modules/fs_module.h"
#include "host/modules/message_fields.h"
#include "host/modules/operation_table.h"
#include "host/modules/refusals.h"
#include "host/modules/shell_module.h"
#include "host/platform_api/main_thread.h"

namespace host::modules {

namespace {

using bridge::Outcome;
using bridge::settleWith;

// Shorthand for settling a call as rejected with a plain refusal text.
void reject(bridge::InvokeCall const& call, std::string text) {
    bridge::settle(call, Outcome::rejected(std::move(text)));
}

// The label rule for an optional label field.
Result<std::optional<std::string>> optionalLabel(MessageFields const& fields, std::string_view field) {
    // A type error keeps the decoder's text. A present label that breaks the label rule is refused
    // with the fixed label text as ErrorKind::Refused, and an absent label passes as an empty
    // optional.
    auto label = fields.optionalString(field);
    if (!label)
        return label.error();
    if (*label && !isWindowLabel(**label))
        return makeError(ErrorKind::Refused, std::string(kWindowLabelRefusal));
    return label;
}

// The event name is required. It is first read as a string, then checked against the event-name
// rule, whose refusal is the fixed kEventNameRefusal text.
Result<std::string> eventName(MessageFields const& fields) {
    auto name = fields.string("event");
    if (!name)
        return name.error();
    if (!isEventName(*name))
        return makeError(ErrorKind::Refused, std::string(kEventNameRefusal));
    return name;
}

} // namespace

ModuleRouter::ModuleRouter(ModuleServices services) : m_services(std::move(services)) {}

// Checks run in a fixed order: the module name, then a "message" object, then its string "cmd",
// and only then the module's own operation table. So an unknown module is refused before anything
// in the message is looked at.
void ModuleRouter::route(std::string const& moduleName, bridge::InvokeCall call) {
    auto const module = findOperation<Module>(kModuleNames, moduleName);
    if (!module)
        return reject(call, moduleNotEnabled(moduleName));

    // Only an object is searched for "message". Any other arguments value is treated as lacking
    // it.
    auto const found = call.arguments.is_object() ? call.arguments.find("message") : call.arguments.end();
    if (!call.arguments.is_object() || found == call.arguments.end())
        return reject(call, missingField("message"));
    if (!found->is_object())
        return reject(call, invalidType("message", "an object", *found));
    // The message is copied out of call.arguments so it does not depend on call, which each
    // handler below takes by move.
    nlohmann::json const message = *found;
    auto operation = MessageFields(message).string("cmd");
    if (!operation)
        return reject(call, operation.error().text);

    switch (*module) {
    case Module::App: {
        // App operations run synchronously right here. A name outside kAppOperations is settled
        // with readOperation's own error rather than a plain rejection.
        auto const app = readOperation<AppOperation>(kAppOperations, *operation);
        if (!app)
            return settleWith(call, app.error());
        return settleWith(call, runAppOperation(*app));
    }
    case Module::Process:
        return routeProcess(*operation, message, std::move(call));
    case Module::Fs:
        return routeFs(*operation, message, std::move(call));
    case Module::Shell:
        return routeShell(*operation, message, std::move(call));
    case Module::Event:
        return routeEvent(*operation, message, std::move(call));
    case Module::Window:
        return routeWindow(*operation, message, std::move(call));
    case Module::Dialog:
        return routeNative<DialogOperation>(*module, kDialogOperations, *operation, message, std::move(call),
                                            &NativeModules::dialog);
    case Module::Notification:
        return routeNative<NotificationOperation>(*module, kNotificationOperations, *operation, message,
                                                  std::move(call), &NativeModules::notification);
    case Module::GlobalShortcut:
        return routeNative<GlobalShortcutOperation>(*module, kGlobalShortcutOperations, *operation, message,
                                                    std::move(call), &NativeModules::globalShortcut);
    case Module::Clipboard:
        return routeNative<ClipboardOperation>(*module, kClipboardOperations, *operation, message, std::move(call),
                                               &NativeModules::clipboard);
    }
}

void ModuleRouter::routeProcess(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call) {
    auto const operation = readOperation<ProcessOperation>(kProcessOperations, name);
    if (!operation)
        return settleWith(call, operation.error());
    switch (*operation) {
    case ProcessOperation::Exit: {
        // An absent or null code exits with 0. A non-integer code, or one outside int32, is
        // refused before anything exits.
        auto code = MessageFields(message).optionalInt32("code");
        if (!code)
            return reject(call, code.error().text);
        m_services.processControl.exit(code->value_or(0));
        // Only a test hook comes back.
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    case ProcessOperation::Relaunch: {
        auto relaunched = m_services.processControl.relaunch();
        if (!relaunched)
            return reject(call, relaunched.error().text);
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    }
}

// Decoding, including the expansion of path variables, happens on the main thread. Only the file
// work and the building of the reply script move to a worker.
void ModuleRouter::routeFs(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call) {
    auto const operation = readOperation<FsOperation>(kFsOperations, name);
    if (!operation)
        return settleWith(call, operation.error());
    auto request = decodeFsRequest(*operation, message, m_services.pathVariables);
    if (!request)
        return reject(call, request.error().text);
    m_services.workers->post(
        [scopes = m_services.scopes, request = std::move(*request), call = std::move(call)]() mutable {
            // The scopes handle is captured by copy, so the worker reaches the file-system scope
            // without touching m_services.
            auto result = runFsRequest(request, scopes->fileSystem);
            // The reply is written here, off the main thread: for a large file that is the long part.
            std::string script;
            // Failures use the call's error callback. Byte results become a byte-array reply, text
            // results reuse the same bytes as characters, and anything else is sent as a JSON
            // value.
            if (!result)
                script = bridge::makeInvokeReply(Outcome::rejected(result.error().text), call.callback, call.error);
            else if (result->isBytes)
                script = bridge::makeByteArrayReply(
                    std::span<unsigned char const>(result->bytes.data(), result->bytes.size()), call.callback);
            else if (result->isText)
                script = bridge::makeTextReply(
                    std::string_view(reinterpret_cast<char const*>(result->bytes.data()), result->bytes.size()),
                    call.callback);
            else
                script = bridge::makeInvokeReply(Outcome::resolved(std::move(result->value)), call.callback, call.error);
            if (result)
                result->bytes = MallocBuffer(); // the bytes go before the reply travels on
            // The call (and with it the last handle of its window, perhaps) goes back to the main thread
            // whole, so that a window is never released on a worker.
            platform_api::postToMainThread([call = std::move(call), script = std::move(script)]() mutable {
                bridge::respondWithScript(call.window, std::move(script));
            });
        });
}

// The four execute-style operations are always refused with the shell-execute allow-list text.
// Only Open decodes its message and runs.
void ModuleRouter::routeShell(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call) {
    auto const operation = readOperation<ShellOperation>(kShellOperations, name);
    if (!operation)
        return settleWith(call, operation.error());
    switch (*operation) {
    case ShellOperation::Execute:
    case ShellOperation::ExecuteAndReturn:
    case ShellOperation::StdinWrite:
    case ShellOperation::KillChild:
        return reject(call, notInAllowList(kShellExecuteAllowListName));
    case ShellOperation::Open: {
        auto request = decodeShellOpen(message);
        if (!request)
            return reject(call, request.error().text);
        // The request must match the configured open pattern before the system opener or program
        // starter is used, and any failure's text becomes the rejection.
        auto opened =
            shellOpen(*request, m_services.shellOpenPattern, *m_services.systemOpener, m_services.programStarter);
        if (!opened)
            return reject(call, opened.error().text);
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    }
}

void ModuleRouter::routeEvent(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call) {
    auto const operation = readOperation<EventOperation>(kEventOperations, name);
    if (!operation)
        return settleWith(call, operation.error());
    // The event name is checked before the switch, so every event operation, including unlisten,
    // needs a valid "event" field.
    MessageFields const fields(message);
    auto event = eventName(fields);
    if (!event)
        return reject(call, event.error().text);
    switch (*operation) {
    case EventOperation::Unlisten: {
        auto id = fields.unsignedInteger("eventId");
        if (!id)
            return reject(call, id.error().text);
        // A call without a window unlistens nothing but still resolves with null.
        if (call.window)
            m_events.unlisten(*call.window, *event, *id);
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    case EventOperation::Listen: {
        auto label = optionalLabel(fields, "windowLabel");
        if (!label)
            return reject(call, label.error().text);
        auto handler = fields.unsignedInteger("handler");
        if (!handler)
            return reject(call, handler.error().text);
        // The answer is the listener id that the event registry hands out.
        std::uint64_t const id = m_events.listen(call.window, std::move(*event), std::move(*label), *handler);
        return bridge::settle(call, Outcome::resolved(id));
    }
    case EventOperation::Emit: {
        auto label = optionalLabel(fields, "windowLabel");
        if (!label)
            return reject(call, label.error().text);
        // The presence check comes first because nlohmann's const operator[] requires the key to
        // exist. An absent payload is emitted as null.
        nlohmann::json const* payload = message.contains("payload") ? &message["payload"] : nullptr;
        m_events.emit(*event, *label, payload ? *payload : nlohmann::json(nullptr));
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    }
}

void ModuleRouter::routeWindow(std::string_view name, nlohmann::json const& message, bridge::InvokeCall call) {
    // An unknown Window operation gets the allow-list refusal from windowOperationRefusal, not the
    // unknown-operation text the other modules use.
    auto const operation = findOperation<WindowOperation>(kWindowOperations, name);
    if (!operation)
        return reject(call, windowOperationRefusal(name));

    WindowMessage decoded;
    decoded.operation = *operation;
    decoded.message = message;
    MessageFields const fields(message);
    switch (*operation) {
    // Only the label is checked here. The full options object stays in decoded.message for
    // decodeWebviewOptions.
    case WindowOperation::CreateWebview: {
        auto options = fields.value("options");
        if (!options)
            return reject(call, options.error().text);
        if (!(*options)->is_object())
            return reject(call, invalidType("options", "an object", **options));
        MessageFields const optionFields(**options);
        auto label = optionFields.string("label");
        if (!label)
            return reject(call, label.error().text);
        if (!isWindowLabel(*label))
            return reject(call, std::string(kWindowLabelRefusal));
        decoded.label = std::move(*label);
        break;
    }
    // The expected nesting is data → cmd → type/payload. Each level must be an object, and the
    // label inside data is optional.
    case WindowOperation::Manage: {
        auto data = fields.value("data");
        if (!data)
            return reject(call, data.error().text);
        if (!(*data)->is_object())
            return reject(call, invalidType("data", "an object", **data));
        MessageFields const dataFields(**data);
        auto label = optionalLabel(dataFields, "label");
        if (!label)
            return reject(call, label.error().text);
        decoded.label = std::move(*label);
        auto command = dataFields.value("cmd");
        if (!command)
            return reject(call, command.error().text);
        if (!(*command)->is_object())
            return reject(call, invalidType("cmd", "an object", **command));
        auto type = MessageFields(**command).string("type");
        if (!type)
            return reject(call, type.error().text);
        // The sub-operation is read into its place in the list once; the window module runs it from there.
        auto const index = findOperation<std::size_t>(kWindowManageOperations, *type);
        if (!index)
            return reject(call, windowOperationRefusal(*type));
        decoded.manageIndex = *index;
        // An absent payload becomes null, which manageWindow takes as "no payload".
        decoded.payload = (*command)->contains("payload") ? (**command)["payload"] : nlohmann::json(nullptr);
        break;
    }
    }
    // A missing native implementation is reported only after the message decoded cleanly, so
    // malformed calls get the decoder's texts first.
    if (!m_native)
        return reject(call, noNativeImplementation(moduleName(Module::Window)));
    m_native->window(std::move(call), std::move(decoded));
}

// Operation names are read first, and then the native module is checked. The handler is a member
// pointer into NativeModules, called on m_native with the decoded operation and the message.
template <typename Operation, std::size_t N, typename Handler>
void ModuleRouter::routeNative(Module module, std::array<std::string_view, N> const& names, std::string_view name,
                               nlohmann::json const& message, bridge::InvokeCall call, Handler handler) {
    auto const operation = readOperation<Operation>(names, name);
    if (!operation)
        return settleWith(call, operation.error());
    if (!m_native)
        return reject(call, noNativeImplementation(moduleName(module)));
    ((*m_native).*handler)(std::move(call), NativeMessage<Operation>{*operation, message});
}

} // namespace host::modules
