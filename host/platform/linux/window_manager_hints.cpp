// Window-manager hints on GTK 3 and GDK.
#include "host/platform/linux/window_manager_hints.h"

#include <cmath>

namespace host::gtk {

namespace {

// The window's chosen functions, kept on the GtkWindow for its next realization.
constexpr char kFunctionsKey[] = "kelsor-window-functions";

// Reads the mask stored under kFunctionsKey; before realization there is no native window, so
// nothing happens until onRealize calls it again.
void applyFunctions(GtkWidget* widget) {
    GdkWindow* native = gtk_widget_get_window(widget);
    gpointer const functions = g_object_get_data(G_OBJECT(widget), kFunctionsKey);
    if (native && functions)
        gdk_window_set_functions(native, static_cast<GdkWMFunction>(GPOINTER_TO_UINT(functions)));
}

void onRealize(GtkWidget* widget, gpointer) noexcept {
    applyFunctions(widget);
}

} // namespace

// std::lround rounds halves away from zero, so 1.5 becomes 2 and 2.4 becomes 2.
int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

void setSizeHints(GtkWindow* window, std::optional<modules::Extent> minimum, std::optional<modules::Extent> maximum) {
    GdkGeometry geometry{};
    int hints = 0;
    if (minimum) {
        geometry.min_width = pixels(minimum->width);
        geometry.min_height = pixels(minimum->height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (maximum) {
        geometry.max_width = pixels(maximum->width);
        geometry.max_height = pixels(maximum->height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    // With neither limit given, hints is zero and a null geometry is passed, which lifts both
    // limits.
    gtk_window_set_geometry_hints(window, nullptr, hints ? &geometry : nullptr, static_cast<GdkWindowHints>(hints));
}

void setWindowFunctions(GtkWindow* window, bool maximizable, bool minimizable) {
    // For example, maximizable false and minimizable true gives GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE,
    // meaning every function but maximize.
    unsigned functions = GDK_FUNC_ALL;
    // GDK_FUNC_ALL with other bits means "all but those".
    if (!maximizable)
        functions |= GDK_FUNC_MAXIMIZE;
    if (!minimizable)
        functions |= GDK_FUNC_MINIMIZE;
    // The stored mask always holds the GDK_FUNC_ALL bit, so it is never null. Its presence
    // therefore marks that the realize handler is already connected, and later calls only replace
    // the mask.
    bool const firstChoice = g_object_get_data(G_OBJECT(window), kFunctionsKey) == nullptr;
    g_object_set_data(G_OBJECT(window), kFunctionsKey, GUINT_TO_POINTER(functions));
    if (firstChoice)
        g_signal_connect(window, "realize", G_CALLBACK(onRealize), nullptr);
    applyFunctions(GTK_WIDGET(window));
}

} // namespace host::gtk
