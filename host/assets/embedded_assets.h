// The asset table and the two icons compiled into the executable from the front-end folder at build time.
// Defined by the generated code of the host_embedded_assets library; link it to use these.
#pragma once

#include "host/assets/asset_table.h"
#include "host/assets/rgba_icon.h"

namespace host::assets {

// Returns the table of the embedded front end. It lives in read-only data for the whole process; the
// first call builds its index (thread-safe). Any thread.
AssetTable const& embeddedAssetTable();

// Returns a fresh copy of the default window icon, 256 x 256 pixels: the largest image of icons/icon.ico.
RgbaIcon embeddedWindowIcon();

// Returns the tray icon, 1024 x 1024 pixels (icons/icon.png), as a view of the read-only data. The host
// makes no tray, so it never copies these 4 MiB nor reads their pages; a tray would copy them when made.
RgbaIconView embeddedTrayIcon();

} // namespace host::assets
