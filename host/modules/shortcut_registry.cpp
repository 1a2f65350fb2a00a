// The GlobalShortcut module: registration, refusals and delivery of presses.
#include "host/modules/shortcut_registry.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/event_delivery.h"
#include "host/modules/message_fields.h"

#include <algorithm>

namespace host::modules {

namespace {

using bridge::Outcome;
using bridge::settleWith;

Result<std::vector<std::string>> shortcutList(MessageFields const& fields) {
    auto value = fields.value("shortcuts");
    if (!value)
        return value.error();
    nlohmann::json const& list = **value;
    constexpr char kExpected[] = "an array of strings";
    if (!list.is_array())
        return makeError(ErrorKind::InvalidInput, invalidType("shortcuts", kExpected, list));
    std::vector<std::string> texts;
    for (nlohmann::json const& item : list) {
        if (!item.is_string())
            return makeError(ErrorKind::InvalidInput, invalidType("shortcuts", kExpected, item));
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

} // namespace

// Ungrabs the keys of every entry still held; the entries themselves go with the vector, so the
// grabber must still be alive here.
ShortcutRegistry::~ShortcutRegistry() {
    for (Entry const& entry : m_entries)
        m_grabber.ungrab(entry.accelerator);
}

// Compares by parsed Accelerator, not by text, so two spellings that parse to equal accelerators
// count as the same shortcut.
bool ShortcutRegistry::holds(Accelerator const& accelerator) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](Entry const& entry) { return entry.accelerator == accelerator; });
}

// Order is parse, check this host's own entries, then grab; the entry is appended only after the
// grab succeeds, so any failure leaves m_entries unchanged, and registerShortcuts relies on a
// success leaving the new entry at the back.
Result<void> ShortcutRegistry::add(platform_api::WindowHandle const& window, std::string const& text, std::uint64_t handler) {
    auto accelerator = parseAccelerator(text);
    if (!accelerator)
        return accelerator.error();
    // Checked before grabbing, so the grabber is never asked for keys this host already holds.
    if (holds(*accelerator))
        return makeError(ErrorKind::Refused, shortcutTaken(text));
    if (auto grabbed = m_grabber.grab(*accelerator); !grabbed) {
        // Keys that another program holds are as taken as keys this host holds.
        if (grabbed.error().kind == ErrorKind::Refused)
            return makeError(ErrorKind::Refused, shortcutTaken(text));
        // Any other failure keeps its kind and gives the page kInvalidShortcutPrefix, the shortcut
        // in backticks, then the grabber's reason.
        return makeError(grabbed.error().kind,
                         std::string(kInvalidShortcutPrefix) + "`" + text + "`: " + grabbed.error().text);
    }
    // The text is kept exactly as given, so a press reports the page's own spelling.
    m_entries.push_back(Entry{std::move(*accelerator), text, window, handler});
    return {};
}

// Quiet on an accelerator that is not held, so "unregister" of an unknown shortcut still settles
// with null.
void ShortcutRegistry::remove(Accelerator const& accelerator) {
    auto const found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](Entry const& entry) { return entry.accelerator == accelerator; });
    if (found == m_entries.end())
        return;
    // Ungrabbed before the erase, which would invalidate `found`.
    m_grabber.ungrab(found->accelerator);
    m_entries.erase(found);
}

void ShortcutRegistry::handle(bridge::InvokeCall const& call, GlobalShortcutMessage const& message) {
    GlobalShortcutOperation const operation = message.operation;
    MessageFields const fields(message.message);
    switch (operation) {
    case GlobalShortcutOperation::Register:
    case GlobalShortcutOperation::RegisterAll:
        return registerShortcuts(call, fields, operation == GlobalShortcutOperation::RegisterAll);
    case GlobalShortcutOperation::UnregisterAll:
        // Each pass removes the back entry; add refuses duplicates, so the lookup in remove finds
        // that same entry and the loop shrinks the vector by one each time.
        while (!m_entries.empty())
            remove(m_entries.back().accelerator);
        return settleWith(call, nlohmann::json(nullptr));
    case GlobalShortcutOperation::Unregister:
    case GlobalShortcutOperation::IsRegistered: {
        // Both name one shortcut.
        auto text = fields.string("shortcut");
        if (!text)
            return settleWith(call, text.error());
        // Parsed again so lookup goes by Accelerator rather than by how the page spelled the
        // shortcut.
        auto accelerator = parseAccelerator(*text);
        if (!accelerator)
            return settleWith(call, accelerator.error());
        if (operation == GlobalShortcutOperation::IsRegistered)
            return settleWith(call, nlohmann::json(holds(*accelerator)));
        remove(*accelerator);
        return settleWith(call, nlohmann::json(nullptr));
    }
    }
}

void ShortcutRegistry::registerShortcuts(bridge::InvokeCall const& call, MessageFields const& fields, bool all) {
    // The handler is read first, so a call without it fails before any shortcut field is looked
    // at.
    auto handler = fields.unsignedInteger("handler");
    if (!handler)
        return settleWith(call, handler.error());
    std::vector<std::string> texts;
    if (!all) {
        auto text = fields.string("shortcut");
        if (!text)
            return settleWith(call, text.error());
        texts.push_back(std::move(*text));
    } else {
        auto list = shortcutList(fields);
        if (!list)
            return settleWith(call, list.error());
        texts = std::move(*list);
    }
    // Accelerators this call has added so far, the only ones a failure lets go again.
    std::vector<Accelerator> added;
    for (std::string const& text : texts) {
        // Example: "registerAll" with ["X", "X"] adds the first, then holds refuses the second as
        // taken; the loop removes the first and settles with that refusal, leaving the registry as
        // before.
        if (auto registered = add(call.window, text, *handler); !registered) {
            for (Accelerator const& accelerator : added)
                remove(accelerator);
            return settleWith(call, registered.error());
        }
        // A successful add appended its entry last, so the back is the one just registered.
        added.push_back(m_entries.back().accelerator);
    }
    // An empty `shortcuts` list reaches here without grabbing anything and settles with null.
    settleWith(call, nlohmann::json(nullptr));
}

bool ShortcutRegistry::pressed(Accelerator const& accelerator) {
    auto const found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](Entry const& entry) { return entry.accelerator == accelerator; });
    // A press for keys no longer held reports that no handler was reached.
    if (found == m_entries.end())
        return false;
    // Only a weak reference is held, so a closed window locks to null.
    platform_api::WindowHandle const window = found->window.lock();
    if (!window) {
        // Nobody is left to hear it, and the keys belong to the desktop again.
        remove(accelerator);
        return false;
    }
    // Delivery is a script evaluated in the registering window, carrying that window's label, the
    // registered text and the stored handler.
    window->evaluateScript(makeEventDeliveryScript(
        EventDelivery{std::string(kGlobalShortcutEvent), window->label(), found->text, 0, found->handler}));
    return true;
}

} // namespace host::modules
