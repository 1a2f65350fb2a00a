// The compiled-in package information.
#include "host/config/package_info.h"

#include "host/config/host_configuration.h"

namespace host::config {

Result<PackageInfo> makePackageInfo() {
    // The version text is parsed on each call. A parse error is returned unchanged, and the start
    // reports it through requiredResultFailure.
    auto version = SemanticVersion::parse(kVersionText);
    if (!version)
        return version.error();
    return PackageInfo{kProductName, std::move(*version), kAuthors, kDescription};
}

} // namespace host::config
