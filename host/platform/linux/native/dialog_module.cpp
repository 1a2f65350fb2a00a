// Dialogs on GTK. Each dialog owns its pending call; the call is settled from the dialog's response (or,
// should the dialog be destroyed unanswered, from its teardown), always on the main thread.
#include "host/platform/linux/native/dialog_module.h"

#include "host/bridge/reply_responder.h"
#include "host/modules/dialog_requests.h"
#include "host/platform/linux/gobject_ptr.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace host::gtk {

namespace {

using bridge::Outcome;
using modules::FileDialogRequest;
using modules::MessageDialogRequest;

using DialogKind = modules::DialogOperation;

// One shown dialog and the call it answers.
struct PendingDialog {
    PendingDialog(DialogKind dialogKind, bridge::InvokeCall invokeCall)
        : kind(dialogKind), call(std::move(invokeCall)) {}
    PendingDialog(PendingDialog const&) = delete;
    PendingDialog& operator=(PendingDialog const&) = delete;

    DialogKind kind;
    bridge::InvokeCall call;
    FileDialogRequest fileRequest;
    bool settled = false;

    // A dialog destroyed without an answer (its window closed) answers as a dismissed one.
    ~PendingDialog() {
        if (!settled)
            settle(dismissedAnswer());
    }

    nlohmann::json dismissedAnswer() const {
        return kind == DialogKind::Ask || kind == DialogKind::Confirm ? nlohmann::json(false) : nlohmann::json(nullptr);
    }

    void settle(nlohmann::json answer) {
        settled = true;
        bridge::settle(call, Outcome::resolved(std::move(answer)));
    }
};

// A list of file names from GLib: the list and every name in it are ours.
struct FileNameListFree {
    void operator()(GSList* names) const { g_slist_free_full(names, g_free); }
};

std::vector<std::filesystem::path> chosenPaths(GtkFileChooser* chooser) {
    std::vector<std::filesystem::path> paths;
    std::unique_ptr<GSList, FileNameListFree> const names(gtk_file_chooser_get_filenames(chooser));
    for (GSList* item = names.get(); item; item = item->next)
        paths.emplace_back(static_cast<char const*>(item->data));
    return paths;
}

void onDialogResponse(GtkDialog* dialog, gint response, gpointer data) noexcept {
    auto& pending = *static_cast<PendingDialog*>(data);
    if (!pending.settled) {
        switch (pending.kind) {
        case DialogKind::Message:
            break;
        case DialogKind::Ask:
            pending.settle(response == GTK_RESPONSE_YES);
            break;
        case DialogKind::Confirm:
            pending.settle(response == GTK_RESPONSE_OK);
            break;
        case DialogKind::Open:
        case DialogKind::Save:
            pending.settle(response == GTK_RESPONSE_ACCEPT
                               ? modules::fileDialogAnswer(pending.fileRequest, chosenPaths(GTK_FILE_CHOOSER(dialog)))
                               : nlohmann::json(nullptr));
            break;
        }
    }
    // Destroying the dialog releases `pending` (the handler's data): nothing may touch it after this.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Hands `pending` to `dialog`, makes it modal to `parent` and shows it.
void present(GtkWidget* dialog, GtkWindow* parent, std::unique_ptr<PendingDialog> pending) {
    // The dialog owns `pending` from here and destroys it with its handlers.
    g_signal_connect_data(dialog, "response", G_CALLBACK(onDialogResponse), pending.release(),
                          destroyHandedClosure<PendingDialog>, static_cast<GConnectFlags>(0));
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
}

void showMessageDialog(DialogKind kind, MessageDialogRequest const& request, GtkWindow* parent,
                       std::unique_ptr<PendingDialog> pending) {
    GtkMessageType type = GTK_MESSAGE_INFO;
    if (request.kind == modules::MessageKind::Warning)
        type = GTK_MESSAGE_WARNING;
    else if (request.kind == modules::MessageKind::Error)
        type = GTK_MESSAGE_ERROR;
    GtkButtonsType const buttons = kind == DialogKind::Ask       ? GTK_BUTTONS_YES_NO
                                   : kind == DialogKind::Confirm ? GTK_BUTTONS_OK_CANCEL
                                                                 : GTK_BUTTONS_OK;
    // The text goes in as an argument, never as the format: a page's "%s" is shown as written.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, buttons, "%s", request.message.c_str());
    char const* parentTitle = parent ? gtk_window_get_title(parent) : nullptr;
    std::string const title = request.title ? *request.title : parentTitle ? parentTitle : "";
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kind == DialogKind::Ask       ? GTK_RESPONSE_YES
                                                        : kind == DialogKind::Confirm ? GTK_RESPONSE_OK
                                                                                      : GTK_RESPONSE_OK);
    present(dialog, parent, std::move(pending));
}

void addFilters(GtkFileChooser* chooser, std::vector<modules::FileFilter> const& filters) {
    for (modules::FileFilter const& filter : filters) {
        GtkFileFilter* made = gtk_file_filter_new();
        gtk_file_filter_set_name(made, filter.name.c_str());
        for (std::string const& extension : filter.extensions)
            gtk_file_filter_add_pattern(made, extension == "*" ? "*" : ("*." + extension).c_str());
        // The chooser takes the floating reference.
        gtk_file_chooser_add_filter(chooser, made);
    }
}

void applyDefaultPath(GtkFileChooser* chooser, DialogKind kind, std::filesystem::path const& given) {
    std::error_code error;
    std::filesystem::path const path = std::filesystem::absolute(given, error);
    if (error)
        return;
    if (std::filesystem::is_directory(path, error)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    std::filesystem::path const folder = path.parent_path();
    if (std::filesystem::is_directory(folder, error))
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (kind == DialogKind::Save)
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    else if (std::filesystem::exists(path, error))
        gtk_file_chooser_select_filename(chooser, path.c_str());
}

void showFileDialog(DialogKind kind, GtkWindow* parent, std::unique_ptr<PendingDialog> pending) {
    FileDialogRequest const& request = pending->fileRequest;
    bool const folders = kind == DialogKind::Open && request.directory;
    GtkFileChooserAction const action = kind == DialogKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : folders                ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                 : GTK_FILE_CHOOSER_ACTION_OPEN;
    char const* const defaultTitle = kind == DialogKind::Save ? "Save File" : folders ? "Open Folder" : "Open File";
    char const* const acceptLabel = kind == DialogKind::Save ? "_Save" : folders ? "_Select" : "_Open";
    std::string const title = request.title.value_or(defaultTitle);
    // A plain GtkFileChooserDialog rather than the native chooser: it is the same dialog on every desktop
    // (no portal round trip) and can be driven from the keyboard.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    acceptLabel, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, kind == DialogKind::Open && request.multiple);
    if (kind == DialogKind::Save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    addFilters(chooser, request.filters);
    if (request.defaultPath)
        applyDefaultPath(chooser, kind, *request.defaultPath);
    present(dialog, parent, std::move(pending));
}

} // namespace

void DialogModule::handle(bridge::InvokeCall call, modules::DialogMessage const& message) {
    DialogKind const kind = message.operation;
    GtkWindow* const parent = call.window ? m_lookup(*call.window) : nullptr;
    auto pending = std::make_unique<PendingDialog>(kind, std::move(call));

    switch (kind) {
    case DialogKind::Open:
    case DialogKind::Save: {
        auto request = modules::decodeFileDialog(message.message);
        if (!request) {
            pending->settled = true;
            return bridge::settle(pending->call, Outcome::rejected(request.error().text));
        }
        pending->fileRequest = std::move(*request);
        return showFileDialog(kind, parent, std::move(pending));
    }
    case DialogKind::Message:
    case DialogKind::Ask:
    case DialogKind::Confirm: {
        auto request = modules::decodeMessageDialog(message.message);
        if (!request) {
            pending->settled = true;
            return bridge::settle(pending->call, Outcome::rejected(request.error().text));
        }
        // A message box answers before it is dismissed: alert returns at once.
        if (kind == DialogKind::Message)
            pending->settle(nullptr);
        return showMessageDialog(kind, *request, parent, std::move(pending));
    }
    }
}

} // namespace host::gtk
