// The package information kept beside the configuration: name, parsed version, authors, description.
#pragma once

#include "host/base/result.h"
#include "host/config/semantic_version.h"

#include <string>

namespace host::config {

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
};

// Builds the package information, parsing the version text; fails only if that text is not a
// semantic version.
Result<PackageInfo> makePackageInfo();

} // namespace host::config
