// The decoder's field readers and their refusal texts.
#include "host/modules/message_fields.h"

#include <limits>

namespace host::modules {

// Every decoder text puts the field name between backticks.
std::string missingField(std::string_view field) {
    return "missing field `" + std::string(field) + "`";
}

// The numeric kinds share one name, so a refusal never says whether the number found was an
// integer or a fraction. Any other kind of value ends in the default case.
std::string_view jsonTypeName(nlohmann::json const& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

// The found part comes from jsonTypeName of the value actually present. A null value gives "found
// null", since null is present rather than missing.
std::string invalidType(std::string_view field, std::string_view expected, nlohmann::json const& found) {
    return "invalid type for field `" + std::string(field) + "`: expected " + std::string(expected) + ", found " +
           std::string(jsonTypeName(found));
}

std::string invalidValue(std::string_view field, std::string_view expected) {
    return "invalid value for field `" + std::string(field) + "`: expected " + std::string(expected);
}

// Each known name is quoted in backticks and separated by ", ". For {"readFile", "writeFile"} this
// gives "unknown operation `copy`, expected one of `readFile`, `writeFile`". An empty span leaves
// the text ending in "expected one of ".
std::string unknownOperation(std::string_view operation, std::span<std::string_view const> known) {
    std::string text = "unknown operation `" + std::string(operation) + "`, expected one of ";
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "`" + std::string(known[i]) + "`";
    }
    return text;
}

// A reader over an array, string or null answers nullptr for every field, so all readers report
// such fields as missing. The pointer refers into the object passed to the constructor and lives
// only as long as that object.
nlohmann::json const* MessageFields::find(std::string_view field) const {
    if (!m_object.is_object())
        return nullptr;
    auto const found = m_object.find(field);
    return found == m_object.end() ? nullptr : &*found;
}

// Required form: a missing field and a null field get different texts. Null is refused as a wrong
// type ("found null"), whereas the optional readers treat null as absent.
Result<std::string> MessageFields::string(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value)
        return makeError(ErrorKind::InvalidInput, missingField(field));
    if (!value->is_string())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "a string", *value));
    return value->get<std::string>();
}

Result<std::optional<std::string>> MessageFields::optionalString(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value || value->is_null())
        return std::optional<std::string>();
    if (!value->is_string())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "a string", *value));
    return std::optional<std::string>(value->get<std::string>());
}

// A boolean is only a JSON true or false. A 0 or 1 number is refused as the wrong type.
Result<std::optional<bool>> MessageFields::optionalBoolean(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value || value->is_null())
        return std::optional<bool>();
    if (!value->is_boolean())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "a boolean", *value));
    return std::optional<bool>(value->get<bool>());
}

// Non-numbers fail as a wrong type. Numbers outside the unsigned range fail as a wrong value: -1
// is an integer below zero, and 2.0 or 1.5 are floats that match neither integer test, so both
// fall through to invalidValue.
Result<std::uint64_t> MessageFields::unsignedInteger(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value)
        return makeError(ErrorKind::InvalidInput, missingField(field));
    if (!value->is_number())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "an unsigned integer", *value));
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return makeError(ErrorKind::InvalidInput, invalidValue(field, "an unsigned integer"));
}

Result<std::optional<std::int32_t>> MessageFields::optionalInt32(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value || value->is_null())
        return std::optional<std::int32_t>();
    if (!value->is_number())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "an integer", *value));
    constexpr auto kMinimum = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMaximum = std::numeric_limits<std::int32_t>::max();
    // A value fits when it is a signed integer within the int32 bounds, or an unsigned one no
    // larger than 2147483647. So 2147483648 (parsed as unsigned) and -2147483649 are refused, and
    // any float such as 3.0 fails both tests.
    bool const fits = (value->is_number_integer() && !value->is_number_unsigned() &&
                       value->get<std::int64_t>() >= kMinimum && value->get<std::int64_t>() <= kMaximum) ||
                      (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t{kMaximum});
    if (!fits)
        return makeError(ErrorKind::InvalidInput, invalidValue(field, "an integer from -2147483648 to 2147483647"));
    // Reading as int64 is exact here, because fits has already limited any unsigned value to the
    // int32 maximum.
    return std::optional<std::int32_t>(static_cast<std::int32_t>(value->get<std::int64_t>()));
}

// The pointer refers into the reader's object, so it must not be kept past that object. A null
// field counts as present and is returned.
Result<nlohmann::json const*> MessageFields::value(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value)
        return makeError(ErrorKind::InvalidInput, missingField(field));
    return value;
}

// The object is returned as a copy, so it can outlive the reader's source. A missing or null field
// reads as an empty object.
Result<nlohmann::json> MessageFields::optionalObject(std::string_view field) const {
    nlohmann::json const* value = find(field);
    if (!value || value->is_null())
        return nlohmann::json::object();
    if (!value->is_object())
        return makeError(ErrorKind::InvalidInput, invalidType(field, "an object", *value));
    return *value;
}

} // namespace host::modules
