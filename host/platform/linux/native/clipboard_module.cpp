// Clipboard text through GtkClipboard.
#include "host/platform/linux/native/clipboard_module.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/message_fields.h"

#include <gtk/gtk.h>

#include <memory>

namespace host::gtk {

namespace {

using bridge::Outcome;

// The CLIPBOARD selection of the default display, not PRIMARY; it is looked up again on each call.
GtkClipboard* desktopClipboard() {
    return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

// This takes back ownership of the call that handle released, so the call is freed when the
// callback ends. A clipboard without text arrives as a null `text` and settles with JSON null
// instead of a string.
void onTextReceived(GtkClipboard*, gchar const* text, gpointer data) noexcept {
    std::unique_ptr<bridge::InvokeCall> const call(static_cast<bridge::InvokeCall*>(data));
    bridge::settle(*call, Outcome::resolved(text ? nlohmann::json(std::string(text)) : nlohmann::json(nullptr)));
}

} // namespace

void ClipboardModule::handle(bridge::InvokeCall call, modules::ClipboardMessage const& message) {
    switch (message.operation) {
    case modules::ClipboardOperation::ReadText:
        // The answer comes from the owning program through the loop; GTK converts any text form to UTF-8.
        gtk_clipboard_request_text(desktopClipboard(), onTextReceived,
                                   std::make_unique<bridge::InvokeCall>(std::move(call)).release());
        return;
    case modules::ClipboardOperation::WriteText: {
        // A missing or ill-typed `data` rejects the call with the decoder's text, and the
        // clipboard is left untouched.
        auto text = modules::MessageFields(message.message).string("data");
        if (!text)
            return bridge::settle(call, Outcome::rejected(text.error().text));
        // The byte length is passed explicitly, so GTK takes exactly the string's size rather than
        // scanning for a terminator.
        gtk_clipboard_set_text(desktopClipboard(), text->data(), static_cast<gint>(text->size()));
        return bridge::settle(call, Outcome::resolved(nullptr));
    }
    }
}

} // namespace host::gtk
