// The Clipboard module on GTK: text on the desktop's clipboard (the CLIPBOARD selection).
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/native_modules.h"

namespace host::gtk {

class ClipboardModule {
  public:
    // "writeText" puts `data` (a string) on the clipboard and settles with null before returning;
    // "readText" asks the clipboard's owner for text without blocking the loop and settles later with the
    // text, or null when the clipboard holds none. Refuses an ill-typed `data` with the decoder's text.
    // Main thread.
    void handle(bridge::InvokeCall call, modules::ClipboardMessage const& message);
};

} // namespace host::gtk
