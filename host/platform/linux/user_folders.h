// The user's folders as GLib knows them: home, data home and the Documents and Downloads folders.
#pragma once

#include "host/security/user_folders.h"

namespace host::gtk {

// The folders behind the scope variables, from g_get_home_dir, g_get_user_data_dir and
// g_get_user_special_dir. A special folder that the user does not have stays unset. Main thread.
security::UserFolders userFolders();

} // namespace host::gtk
