// The hints a window gives the window manager: the limits of its size and the functions its title bar
// offers. Set here both for a window as it is made and as the Window module changes it later.
#pragma once

#include "host/modules/managed_window.h"

#include <gtk/gtk.h>

#include <optional>

namespace host::gtk {

// The whole pixels of a length the configuration gives in logical pixels, rounded to the nearest.
int pixels(double logical);

// The limits of the client area, in logical pixels (rounded to whole ones); a limit that is not given
// is lifted. Both are replaced together. Main thread.
void setSizeHints(GtkWindow* window, std::optional<modules::Extent> minimum, std::optional<modules::Extent> maximum);

// Turns the maximize and minimize functions on or off, leaving every other function on. The window
// manager reads them from the native window: a window that has none yet gets them once it is realized,
// and every later realization sets the last choice again. Main thread.
void setWindowFunctions(GtkWindow* window, bool maximizable, bool minimizable);

} // namespace host::gtk
