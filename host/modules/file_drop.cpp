// File drops: events and scope growth.
#include "host/modules/file_drop.h"

#include "host/modules/event_delivery.h"

#include <nlohmann/json.hpp>

namespace host::modules {

namespace {

nlohmann::json pathList(std::vector<std::filesystem::path> const& paths) {
    nlohmann::json list = nlohmann::json::array();
    for (std::filesystem::path const& path : paths)
        list.push_back(path.string());
    return list;
}

} // namespace

bool FileDrop::enter(platform_api::Window const& window, std::vector<std::filesystem::path> const& paths) {
    m_carriesFiles = !paths.empty();
    if (m_carriesFiles)
        m_events.emitToWindow(window, kFileDropHoverEvent, pathList(paths));
    return m_carriesFiles;
}

void FileDrop::leave(platform_api::Window const& window) {
    if (!m_carriesFiles)
        return;
    m_carriesFiles = false;
    m_events.emitToWindow(window, kFileDropCancelledEvent, nullptr);
}

void FileDrop::drop(platform_api::Window const& window, std::vector<std::filesystem::path> const& paths) {
    m_carriesFiles = false;
    if (paths.empty())
        return;
    // The scopes grow before the page hears of the drop, so that a listener may read the files at once.
    m_scopes.growByDrop(paths);
    m_events.emitToWindow(window, kFileDropEvent, pathList(paths));
}

} // namespace host::modules
