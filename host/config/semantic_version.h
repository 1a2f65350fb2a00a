// Semantic versions (SemVer 2.0.0): three unsigned 64-bit numbers, an optional pre-release list and an
// optional build-metadata list.
//
//     auto version = SemanticVersion::parse("1.0.0-rc.1+build.5");
//     if (version) use(version->major);
#pragma once

#include "host/base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::config {

// A pre-release identifier is either numeric (no leading zero) or alphanumeric.
using PreReleaseIdentifier = std::variant<std::uint64_t, std::string>;

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<PreReleaseIdentifier> preRelease;
    std::vector<std::string> build;

    // Parses the whole text. Refuses (InvalidInput, with a description of the fault) an empty or
    // missing part, a leading zero in a number, a number beyond 2^64 - 1, an empty identifier, a
    // character outside [0-9A-Za-z-] in an identifier, and anything after the version.
    static Result<SemanticVersion> parse(std::string_view text);

    // The canonical text form, for example "1.0.0" or "2.1.3-alpha.1+sha.5114f85".
    std::string toString() const;

    friend bool operator==(SemanticVersion const&, SemanticVersion const&) = default;
};

} // namespace host::config
