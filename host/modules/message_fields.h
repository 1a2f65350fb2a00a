// Reading the fields of a built-in module call's "message" object, with the decoder's own refusal texts
// for a missing or ill-typed field. The native modules use it too, so every module words them alike.
//
//     MessageFields fields(message);
//     auto path = fields.string("path");
//     if (!path) return settle(call, rejected(path.error().text));
#pragma once

#include "host/base/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host::modules {

// "missing field `path`"
std::string missingField(std::string_view field);
// "invalid type for field `path`: expected a string, found a number"
std::string invalidType(std::string_view field, std::string_view expected, nlohmann::json const& found);
// "invalid value for field `code`: expected an integer from -2147483648 to 2147483647"
std::string invalidValue(std::string_view field, std::string_view expected);
// "unknown operation `copy`, expected one of `readFile`, `writeFile`"
std::string unknownOperation(std::string_view operation, std::span<std::string_view const> known);

// The JSON type name the decoder texts use: "null", "a boolean", "a number", "a string", "an array",
// "an object".
std::string_view jsonTypeName(nlohmann::json const& value);

class MessageFields {
  public:
    // `object` must outlive this reader. A value that is not an object has no fields.
    explicit MessageFields(nlohmann::json const& object) : m_object(object) {}

    // Each Refuses with the texts above. The optional forms take a missing field, and a null one, as absent.
    Result<std::string> string(std::string_view field) const;
    Result<std::optional<std::string>> optionalString(std::string_view field) const;
    Result<std::optional<bool>> optionalBoolean(std::string_view field) const;
    Result<std::uint64_t> unsignedInteger(std::string_view field) const;
    Result<std::optional<std::int32_t>> optionalInt32(std::string_view field) const;
    // The field's value, any type but absent.
    Result<nlohmann::json const*> value(std::string_view field) const;
    // An object field; a missing or null one reads as an empty object.
    Result<nlohmann::json> optionalObject(std::string_view field) const;

  private:
    nlohmann::json const* find(std::string_view field) const;

    nlohmann::json const& m_object;
};

} // namespace host::modules
