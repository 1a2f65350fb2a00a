// The Dialog module on GTK: message, ask and confirm boxes (GtkMessageDialog) and the open and save
// file choosers (GtkFileChooserDialog), each modal to the calling window and none blocking the loop.
#pragma once

#include "host/bridge/invoke_call.h"
#include "host/modules/native_modules.h"
#include "host/platform/linux/native/window_lookup.h"

namespace host::gtk {

class DialogModule {
  public:
    explicit DialogModule(WindowLookup lookup) : m_lookup(std::move(lookup)) {}

    // Shows the dialog of one Dialog call and settles the call: "messageDialog" at once with null (the
    // dialog stays until dismissed), "askDialog" and "confirmDialog" with the user's choice (true for
    // Yes or OK; false for No, Cancel or a closed dialog), "openDialog" and "saveDialog" with the chosen
    // absolute path(s) or null when cancelled. A dialog whose window closes goes with it, answering as
    // if dismissed. Refuses ill-formed fields with the decoder's texts before showing anything. Main
    // thread.
    void handle(bridge::InvokeCall call, modules::DialogMessage const& message);

  private:
    WindowLookup m_lookup;
};

} // namespace host::gtk
