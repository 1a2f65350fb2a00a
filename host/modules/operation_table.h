// Reading a name into its enum, once, where the call enters: the module's name and each module's
// operation name (the router does both, and hands the modules the enum). A module lists its names in
// one array and its enum in the same order, so each name is spelled once:
//
//     enum class ClipboardOperation { WriteText, ReadText };
//     inline constexpr std::array<std::string_view, 2> kClipboardOperations = {"writeText", "readText"};
//     auto operation = readOperation<ClipboardOperation>(kClipboardOperations, name);
//     if (!operation) return settleWith(call, operation.error());
//     switch (*operation) { ... }   // no default: every operation has its own branch
#pragma once

#include "host/base/result.h"
#include "host/modules/message_fields.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace host::modules {

// The operation at the place of `name` in `names` (matched exactly), or nothing.
template <typename Operation, std::size_t N>
std::optional<Operation> findOperation(std::array<std::string_view, N> const& names, std::string_view name) {
    auto const found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return std::nullopt;
    return static_cast<Operation>(found - names.begin());
}

// As findOperation; an unknown name is refused (InvalidInput) with the decoder's unknownOperation text,
// the text the router gives for it.
template <typename Operation, std::size_t N>
Result<Operation> readOperation(std::array<std::string_view, N> const& names, std::string_view name) {
    if (auto const operation = findOperation<Operation>(names, name))
        return *operation;
    return makeError(ErrorKind::InvalidInput, unknownOperation(name, names));
}

} // namespace host::modules
