// Reading the user's folders through GLib.
#include "host/platform/linux/user_folders.h"

#include <glib.h>

namespace host::gtk {

namespace {

std::optional<std::filesystem::path> specialFolder(GUserDirectory directory) {
    char const* folder = g_get_user_special_dir(directory);
    // A null or empty answer means the folder is not set, so the field stays unset rather than
    // holding an empty path.
    if (!folder || !*folder)
        return std::nullopt;
    return std::filesystem::path(folder);
}

} // namespace

security::UserFolders userFolders() {
    security::UserFolders folders;
    // Home and data home are always filled; only the two special folders can be absent.
    folders.home = g_get_home_dir();
    folders.dataHome = g_get_user_data_dir();
    folders.documents = specialFolder(G_USER_DIRECTORY_DOCUMENTS);
    folders.downloads = specialFolder(G_USER_DIRECTORY_DOWNLOAD);
    return folders;
}

} // namespace host::gtk
