// Drag-and-drop signals of the web view, taken before the engine's own handlers: our handlers are
// connected (they run before the class handlers of these run-last signals) and claim each outside drag
// by returning TRUE or stopping the emission.
#include "host/platform/linux/native/drop_target.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace host::gtk {

namespace {

constexpr char kUriListTarget[] = "text/uri-list";

struct DropTarget {
    DropTarget(std::weak_ptr<NativeWindow> window, modules::FileDrop& drop) : window(std::move(window)), drop(drop) {}

    std::weak_ptr<NativeWindow> window;
    modules::FileDrop& drop;
    // The drag under way and what we know of it.
    GdkDragContext* context = nullptr;
    enum class Data { Requested, Files, NoFiles } data = Data::NoFiles;
    bool dropRequested = false;
    std::vector<std::filesystem::path> paths;
    guint leaveSource = 0;

    void forgetDrag() {
        context = nullptr;
        data = Data::NoFiles;
        dropRequested = false;
        paths.clear();
    }
};

// A drag the host started itself (within a web view) is the engine's business.
bool isOwnDrag(GdkDragContext* context) {
    return gtk_drag_get_source_widget(context) != nullptr;
}

GdkAtom uriListTarget(GtkWidget* widget, GdkDragContext* context) {
    g_autoptr(GtkTargetList) wanted = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(wanted, gdk_atom_intern_static_string(kUriListTarget), 0, 0);
    return gtk_drag_dest_find_target(widget, context, wanted);
}

std::vector<std::filesystem::path> filePaths(GtkSelectionData* selection) {
    std::vector<std::filesystem::path> paths;
    g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        // Only local files count; other addresses (a link dragged from a browser) make no file list.
        g_autofree gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
        if (path)
            paths.emplace_back(path);
    }
    return paths;
}

void setCursor(DropTarget const& target, GdkDragContext* context, guint time) {
    gdk_drag_status(context, target.data == DropTarget::Data::Files ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0),
                    time);
}

gboolean onLeaveConfirmed(gpointer data) noexcept {
    auto& target = *static_cast<DropTarget*>(data);
    target.leaveSource = 0;
    if (auto window = target.window.lock())
        target.drop.leave(*window);
    target.forgetDrag();
    return G_SOURCE_REMOVE;
}

gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) noexcept {
    auto& target = *static_cast<DropTarget*>(data);
    if (isOwnDrag(context))
        return FALSE;
    if (target.leaveSource) {
        // Back over the web view before the leave was confirmed: the same drag goes on.
        g_source_remove(target.leaveSource);
        target.leaveSource = 0;
    }
    if (target.context != context) {
        target.forgetDrag();
        target.context = context;
        GdkAtom const uriList = uriListTarget(widget, context);
        if (uriList == GDK_NONE) {
            if (auto window = target.window.lock())
                target.drop.enter(*window, {});
        } else {
            // The file list arrives in drag-data-received; until then the drop is not offered.
            target.data = DropTarget::Data::Requested;
            gtk_drag_get_data(widget, context, uriList, time);
        }
    }
    setCursor(target, context, time);
    return TRUE;
}

void onDragLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) noexcept {
    auto& target = *static_cast<DropTarget*>(data);
    if (isOwnDrag(context) || target.context != context)
        return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK emits a leave right before every drop too; only a leave that no drop follows at once is one.
    if (!target.leaveSource)
        target.leaveSource = g_idle_add(onLeaveConfirmed, &target);
}

gboolean onDragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) noexcept {
    auto& target = *static_cast<DropTarget*>(data);
    if (isOwnDrag(context))
        return FALSE;
    if (target.leaveSource) {
        g_source_remove(target.leaveSource);
        target.leaveSource = 0;
    }
    if (target.context != context || target.data == DropTarget::Data::NoFiles) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        target.forgetDrag();
        return TRUE;
    }
    if (target.data == DropTarget::Data::Requested) {
        // Dropped before the list came: take the drop when it comes.
        target.dropRequested = true;
        return TRUE;
    }
    std::vector<std::filesystem::path> const paths = target.paths;
    target.forgetDrag();
    gtk_drag_finish(context, TRUE, FALSE, time);
    if (auto window = target.window.lock())
        target.drop.drop(*window, paths);
    return TRUE;
}

void onDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                        guint time, gpointer data) noexcept {
    auto& target = *static_cast<DropTarget*>(data);
    if (isOwnDrag(context) || target.context != context || target.data != DropTarget::Data::Requested)
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    target.paths = filePaths(selection);
    target.data = target.paths.empty() ? DropTarget::Data::NoFiles : DropTarget::Data::Files;
    auto window = target.window.lock();
    if (window)
        target.drop.enter(*window, target.paths);
    if (!target.dropRequested) {
        setCursor(target, context, time);
        return;
    }
    std::vector<std::filesystem::path> const paths = target.paths;
    bool const files = target.data == DropTarget::Data::Files;
    target.forgetDrag();
    gtk_drag_finish(context, files, FALSE, time);
    if (window && files)
        target.drop.drop(*window, paths);
}

void releaseTarget(gpointer data) noexcept {
    std::unique_ptr<DropTarget> const target(static_cast<DropTarget*>(data));
    if (target->leaveSource)
        g_source_remove(target->leaveSource);
}

} // namespace

void installDropTarget(std::shared_ptr<NativeWindow> const& window, modules::FileDrop& drop) {
    WebKitWebView* view = window->webView();
    if (!view)
        return;
    GtkWidget* widget = GTK_WIDGET(view);
    auto owned = std::make_unique<DropTarget>(window, drop);
    DropTarget* target = owned.get();
    // Owned by the web view: it goes when the view goes, and with it every handler below.
    g_object_set_data_full(G_OBJECT(view), "host-drop-target", owned.release(), releaseTarget);
    // The engine made the view a drop site for its own kinds of data; ours is the file list. The site
    // keeps its flags (none), so every decision stays with the handlers.
    GtkTargetList* targets = gtk_drag_dest_get_target_list(widget);
    if (!targets) {
        gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0,
                          static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
        targets = gtk_drag_dest_get_target_list(widget);
    }
    if (targets)
        gtk_target_list_add_uri_targets(targets, 0);
    g_signal_connect(view, "drag-motion", G_CALLBACK(onDragMotion), target);
    g_signal_connect(view, "drag-leave", G_CALLBACK(onDragLeave), target);
    g_signal_connect(view, "drag-drop", G_CALLBACK(onDragDrop), target);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(onDragDataReceived), target);
}

} // namespace host::gtk
