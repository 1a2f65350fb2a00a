// What a drag of files onto a window does to the host, free of any toolkit: the hover event while files
// are over the window, the cancelled event when they leave again, and on the drop the growth of the
// file-system and asset scopes followed by the drop event (event names in event_delivery.h), each to the
// listeners of the window the files are dragged onto. The platform's drop target feeds it.
#pragma once

#include "host/modules/event_hub.h"
#include "host/security/scopes.h"
#include "host/platform_api/window.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace host::modules {

class FileDrop {
  public:
    // `scopes` and `events` must outlive this object.
    FileDrop(security::Scopes& scopes, EventHub& events) : m_scopes(scopes), m_events(events) {}

    // A drag entered `window`. `paths` is the dragged file list as absolute paths; empty when the data
    // carries no file list. Delivers the hover event with the paths when there are any. Returns true
    // when the cursor should show the copy effect (a file list), false for the no-drop effect. Main thread.
    bool enter(platform_api::Window const& window, std::vector<std::filesystem::path> const& paths);

    // The drag left `window` without dropping: the cancelled event, without a payload, when the drag
    // carried a file list; nothing otherwise. Main thread.
    void leave(platform_api::Window const& window);

    // The files were dropped on `window`: each path first grows both scopes (a file as itself, a folder
    // as itself and its direct entries; a path that cannot be added is skipped), then the drop event
    // carries every dropped path. Nothing happens for an empty list. Main thread.
    void drop(platform_api::Window const& window, std::vector<std::filesystem::path> const& paths);

  private:
    security::Scopes& m_scopes;
    EventHub& m_events;
    // The drag under way carries a file list.
    bool m_carriesFiles = false;
};

} // namespace host::modules
