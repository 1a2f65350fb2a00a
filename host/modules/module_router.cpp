// Routing built-in module calls.
#include "host/modules/module_router.h"

#include "host/bridge/invoke_reply.h"
#include "host/bridge/reply_responder.h"
#include "host/modules/app_module.h"
#include "host/modules/fs_module.h"
#include "host/modules/message_fields.h"
#include "host/modules/refusals.h"
#include "host/modules/shell_module.h"
#include "host/shell/main_thread.h"

#include <algorithm>

namespace host::modules {

namespace {

using bridge::Outcome;
using bridge::settleWith;

template <std::size_t N> bool contains(std::array<std::string_view, N> const& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void reject(bridge::InvokeCall const& call, std::string text) {
    bridge::settle(call, Outcome::rejected(std::move(text)));
}

// The label rule for an optional label field.
Result<std::optional<std::string>> optionalLabel(MessageFields const& fields, std::string_view field) {
    auto label = fields.optionalString(field);
    if (!label)
        return label.error();
    if (*label && !isWindowLabel(**label))
        return makeError(ErrorKind::Refused, std::string(kWindowLabelRefusal));
    return label;
}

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

void ModuleRouter::route(std::string const& moduleName, bridge::InvokeCall call) {
    if (!contains(kModuleNames, moduleName))
        return reject(call, moduleNotEnabled(moduleName));

    auto const found = call.arguments.is_object() ? call.arguments.find("message") : call.arguments.end();
    if (!call.arguments.is_object() || found == call.arguments.end())
        return reject(call, missingField("message"));
    if (!found->is_object())
        return reject(call, invalidType("message", "an object", *found));
    nlohmann::json const message = *found;
    auto operation = MessageFields(message).string("cmd");
    if (!operation)
        return reject(call, operation.error().text);

    if (moduleName == kAppModule)
        return settleWith(call, runAppOperation(*operation));
    if (moduleName == kProcessModule)
        return routeProcess(*operation, message, std::move(call));
    if (moduleName == kFsModule)
        return routeFs(*operation, message, std::move(call));
    if (moduleName == kShellModule)
        return routeShell(*operation, message, std::move(call));
    if (moduleName == kEventModule)
        return routeEvent(*operation, message, std::move(call));
    if (moduleName == kWindowModule)
        return routeWindow(*operation, message, std::move(call));
    return routeNative(moduleName, *operation, message, std::move(call));
}

void ModuleRouter::routeProcess(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call) {
    if (operation == "exit") {
        auto code = MessageFields(message).optionalInt32("code");
        if (!code)
            return reject(call, code.error().text);
        m_services.processControl.exit(code->value_or(0));
        // Only a test hook comes back.
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    if (operation == "relaunch") {
        auto relaunched = m_services.processControl.relaunch();
        if (!relaunched)
            return reject(call, relaunched.error().text);
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    reject(call, unknownOperation(operation, kProcessOperations));
}

void ModuleRouter::routeFs(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call) {
    if (!contains(kFsOperations, operation))
        return reject(call, unknownOperation(operation, kFsOperations));
    auto request = decodeFsRequest(operation, message, m_services.pathVariables);
    if (!request)
        return reject(call, request.error().text);
    m_services.workers->post(
        [scopes = m_services.scopes, request = std::move(*request), call = std::move(call)]() mutable {
            auto result = runFsRequest(request, scopes->fileSystem);
            // The reply is written here, off the main thread: for a large file that is the long part.
            std::string script;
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
            shell::postToMainThread([call = std::move(call), script = std::move(script)]() mutable {
                bridge::respondWithScript(call.window, std::move(script));
            });
        });
}

void ModuleRouter::routeShell(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call) {
    if (contains(kShellExecuteOperations, operation))
        return reject(call, notInAllowList(kShellExecuteAllowListName));
    if (operation != "open") {
        std::array<std::string_view, 5> known = {"open"};
        std::copy(kShellExecuteOperations.begin(), kShellExecuteOperations.end(), known.begin() + 1);
        return reject(call, unknownOperation(operation, known));
    }
    auto request = decodeShellOpen(message);
    if (!request)
        return reject(call, request.error().text);
    auto opened = shellOpen(*request, m_services.shellOpenPattern, *m_services.systemOpener, m_services.programStarter);
    if (!opened)
        return reject(call, opened.error().text);
    bridge::settle(call, Outcome::resolved(nullptr));
}

void ModuleRouter::routeEvent(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call) {
    MessageFields const fields(message);
    if (!contains(kEventOperations, operation))
        return reject(call, unknownOperation(operation, kEventOperations));
    auto name = eventName(fields);
    if (!name)
        return reject(call, name.error().text);
    if (operation == "unlisten") {
        auto id = fields.unsignedInteger("eventId");
        if (!id)
            return reject(call, id.error().text);
        if (call.window)
            m_events.unlisten(*call.window, *name, *id);
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    auto label = optionalLabel(fields, "windowLabel");
    if (!label)
        return reject(call, label.error().text);
    if (operation == "listen") {
        auto handler = fields.unsignedInteger("handler");
        if (!handler)
            return reject(call, handler.error().text);
        std::uint64_t const id = m_events.listen(call.window, std::move(*name), std::move(*label), *handler);
        return bridge::settle(call, Outcome::resolved(id));
    }
    // "emit"
    nlohmann::json const* payload = message.contains("payload") ? &message["payload"] : nullptr;
    m_events.emit(*name, *label, payload ? *payload : nlohmann::json(nullptr));
    bridge::settle(call, Outcome::resolved(nullptr));
}

void ModuleRouter::routeWindow(std::string const& operation, nlohmann::json const& message, bridge::InvokeCall call) {
    auto const windowRefusal = [&](std::string_view name) {
        reject(call, notInAllowList(name == "__toggleDevtools" ? kDevtoolsAllowListName : kWindowAllowListName));
    };
    if (!contains(kWindowOperations, operation))
        return windowRefusal(operation);

    WindowMessage decoded;
    decoded.operation = operation;
    decoded.message = message;
    MessageFields const fields(message);
    if (operation == "createWebview") {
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
    } else {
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
        auto const known = std::find(kWindowManageOperations.begin(), kWindowManageOperations.end(), *type);
        if (known == kWindowManageOperations.end())
            return windowRefusal(*type);
        decoded.manageOperation = std::move(*type);
        decoded.manageIndex = static_cast<std::size_t>(known - kWindowManageOperations.begin());
        decoded.payload = (*command)->contains("payload") ? (**command)["payload"] : nlohmann::json(nullptr);
    }
    if (!m_native)
        return reject(call, noNativeImplementation(kWindowModule));
    m_native->window(std::move(call), std::move(decoded));
}

void ModuleRouter::routeNative(std::string_view moduleName, std::string const& operation, nlohmann::json const& message,
                               bridge::InvokeCall call) {
    auto const check = [&](auto const& names) -> bool {
        if (contains(names, operation))
            return true;
        reject(call, unknownOperation(operation, names));
        return false;
    };
    bool known = false;
    if (moduleName == kDialogModule)
        known = check(kDialogOperations);
    else if (moduleName == kNotificationModule)
        known = check(kNotificationOperations);
    else if (moduleName == kGlobalShortcutModule)
        known = check(kGlobalShortcutOperations);
    else if (moduleName == kClipboardModule)
        known = check(kClipboardOperations);
    if (!known)
        return;
    if (!m_native)
        return reject(call, noNativeImplementation(moduleName));
    NativeMessage decoded{operation, message};
    if (moduleName == kDialogModule)
        m_native->dialog(std::move(call), std::move(decoded));
    else if (moduleName == kNotificationModule)
        m_native->notification(std::move(call), std::move(decoded));
    else if (moduleName == kGlobalShortcutModule)
        m_native->globalShortcut(std::move(call), std::move(decoded));
    else
        m_native->clipboard(std::move(call), std::move(decoded));
}

} // namespace host::modules
