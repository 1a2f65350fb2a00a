// Writing reply scripts. A reply's JSON text is measured first (its length, and how many characters the
// single-quoted JSON.parse form adds) and then written once, straight into the script at its place:
// no intermediate JSON text, no copy of it. The text is the JSON writer's compact form byte for byte:
// keys in the objects' order, non-ASCII kept as UTF-8, only '"', '\' and the control characters escaped
// (\b \t \n \f \r, the rest as \u00xx with lower-case digits).
#include "host/bridge/invoke_reply.h"

#include "host/base/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host::bridge {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kParseOpen = "JSON.parse('";
constexpr std::string_view kParseClose = "')";

// Compact JSON, keeping non-ASCII text as UTF-8; refuses invalid UTF-8 with the writer's message.
Result<std::string> writeJson(Json const& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (Json::exception const& exception) {
        return makeError(ErrorKind::InvalidInput, exception.what());
    }
}

// --- string escapes -----------------------------------------------------------------------------------

// What one byte of a string becomes: 0 itself, 1 a backslash and the letter in kEscapeLetter, 2 \u00xx.
struct EscapeTable {
    unsigned char kind[256] = {};
    char letter[256] = {};
    constexpr EscapeTable() {
        for (int byte = 0; byte < 0x20; ++byte)
            kind[byte] = 2;
        auto const two = [&](unsigned char byte, char name) {
            kind[byte] = 1;
            letter[byte] = name;
        };
        two('\b', 'b');
        two('\t', 't');
        two('\n', 'n');
        two('\f', 'f');
        two('\r', 'r');
        two('"', '"');
        two('\\', '\\');
    }
};
constexpr EscapeTable kEscapes;

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t wordAt(char const* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}

// Whether any byte of the word needs a look: a control character, '"' or '\', and with `quoted` (the
// single-quoted JSON.parse form) also '''.
template <bool quoted> bool wordNeedsLook(std::uint64_t word) {
    std::uint64_t found = ((word - kOnes * 0x20) & ~word & kHighBits) | hasZeroByte(word ^ (kOnes * '"')) |
                          hasZeroByte(word ^ (kOnes * '\\'));
    if constexpr (quoted)
        found |= hasZeroByte(word ^ (kOnes * '\''));
    return found != 0;
}

// The characters that one byte becomes: in JSON, and added by the single-quoted form (a backslash before
// every backslash and quote of the JSON text).
struct ByteCost {
    std::size_t json;
    std::size_t quoting;
};

constexpr ByteCost byteCost(unsigned char byte) {
    switch (kEscapes.kind[byte]) {
    case 1:
        return {2, byte == '\\' ? 2u : 1u};
    case 2:
        return {6, 1};
    default:
        return {1, byte == '\'' ? 1u : 0u};
    }
}

// The length of the string's JSON text with its quotes, and what the single-quoted form adds to it.
ByteCost measureString(std::string_view text) {
    ByteCost cost{text.size() + 2, 0};
    char const* const data = text.data();
    std::size_t const size = text.size();
    std::size_t at = 0;
    while (at < size) {
        if (at + 8 <= size && !wordNeedsLook<true>(wordAt(data + at))) {
            at += 8;
            continue;
        }
        std::size_t const end = std::min(size, at + 8);
        for (; at < end; ++at) {
            ByteCost const byte = byteCost(static_cast<unsigned char>(data[at]));
            cost.json += byte.json - 1;
            cost.quoting += byte.quoting;
        }
    }
    return cost;
}

// Puts one character of the JSON text, preceded by a backslash where the single-quoted form needs one.
template <bool quoted> char* put(char* out, char c) {
    if constexpr (quoted) {
        if (c == '\\' || c == '\'')
            *out++ = '\\';
    }
    *out++ = c;
    return out;
}

// Writes the string's JSON text with its quotes at `out` and returns its end.
template <bool quoted> char* writeString(std::string_view text, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out = put<quoted>(out, '"');
    char const* const data = text.data();
    std::size_t const size = text.size();
    std::size_t at = 0;
    std::size_t plain = 0; // the start of the run not yet copied
    while (at < size) {
        if (at + 8 <= size && !wordNeedsLook<quoted>(wordAt(data + at))) {
            at += 8;
            continue;
        }
        std::size_t const end = std::min(size, at + 8);
        for (; at < end; ++at) {
            auto const byte = static_cast<unsigned char>(data[at]);
            bool const single = quoted && byte == '\'';
            if (kEscapes.kind[byte] == 0 && !single)
                continue;
            std::memcpy(out, data + plain, at - plain);
            out += at - plain;
            plain = at + 1;
            if (single) {
                out = put<quoted>(out, '\'');
            } else if (kEscapes.kind[byte] == 1) {
                out = put<quoted>(out, '\\');
                out = put<quoted>(out, kEscapes.letter[byte]);
            } else {
                out = put<quoted>(out, '\\');
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = kHex[byte >> 4];
                *out++ = kHex[byte & 0xF];
            }
        }
    }
    std::memcpy(out, data + plain, size - plain);
    out += size - plain;
    return put<quoted>(out, '"');
}

// --- values ---------------------------------------------------------------------------------------------

struct Measure {
    std::size_t json = 0;    // the length of the JSON text
    std::size_t quoting = 0; // what the single-quoted form adds
    bool writable = true;    // false: a string that is not valid UTF-8
};

template <typename Integer> std::size_t integerLength(Integer value) {
    char digits[24];
    return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

// The writer's own text for what is rare in replies and has no escapes to add: floating-point numbers
// (its shortest round-trip form), binary values and the discarded value.
std::string writerText(Json const& value) {
    return value.dump();
}

void measureValue(Json const& value, Measure& measure) {
    switch (value.type()) {
    case Json::value_t::null:
        measure.json += 4;
        return;
    case Json::value_t::boolean:
        measure.json += value.get_ref<Json::boolean_t const&>() ? 4 : 5;
        return;
    case Json::value_t::number_integer:
        measure.json += integerLength(value.get_ref<Json::number_integer_t const&>());
        return;
    case Json::value_t::number_unsigned:
        measure.json += integerLength(value.get_ref<Json::number_unsigned_t const&>());
        return;
    case Json::value_t::string: {
        auto const& text = value.get_ref<Json::string_t const&>();
        measure.writable = measure.writable && isValidUtf8(text);
        ByteCost const cost = measureString(text);
        measure.json += cost.json;
        measure.quoting += cost.quoting;
        return;
    }
    case Json::value_t::array:
        measure.json += 2 + (value.empty() ? 0 : value.size() - 1);
        for (Json const& item : value)
            measureValue(item, measure);
        return;
    case Json::value_t::object:
        measure.json += 2 + (value.empty() ? 0 : value.size() - 1) + value.size(); // braces, commas, colons
        for (auto const& [key, item] : value.get_ref<Json::object_t const&>()) {
            measure.writable = measure.writable && isValidUtf8(key);
            ByteCost const cost = measureString(key);
            measure.json += cost.json;
            measure.quoting += cost.quoting;
            measureValue(item, measure);
        }
        return;
    default: {
        // Binary values can hold no backslash or quote: their text is numbers, braces and plain keys.
        measure.json += writerText(value).size();
        return;
    }
    }
}

template <typename Integer> char* writeInteger(Integer value, char* out) {
    return std::to_chars(out, out + 24, value).ptr;
}

template <bool quoted> char* writeValue(Json const& value, char* out) {
    auto const literal = [&](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    };
    switch (value.type()) {
    case Json::value_t::null:
        return literal("null");
    case Json::value_t::boolean:
        return literal(value.get_ref<Json::boolean_t const&>() ? "true" : "false");
    case Json::value_t::number_integer:
        return writeInteger(value.get_ref<Json::number_integer_t const&>(), out);
    case Json::value_t::number_unsigned:
        return writeInteger(value.get_ref<Json::number_unsigned_t const&>(), out);
    case Json::value_t::string:
        return writeString<quoted>(value.get_ref<Json::string_t const&>(), out);
    case Json::value_t::array: {
        *out++ = '[';
        bool first = true;
        for (Json const& item : value) {
            if (!first)
                *out++ = ',';
            first = false;
            out = writeValue<quoted>(item, out);
        }
        *out++ = ']';
        return out;
    }
    case Json::value_t::object: {
        *out++ = '{';
        bool first = true;
        for (auto const& [key, item] : value.get_ref<Json::object_t const&>()) {
            if (!first)
                *out++ = ',';
            first = false;
            out = writeString<quoted>(key, out);
            *out++ = ':';
            out = writeValue<quoted>(item, out);
        }
        *out++ = '}';
        return out;
    }
    default:
        return literal(writerText(value));
    }
}

// The reply script around a value text of `valueSize` bytes that `writeValue` puts at the pointer it
// is given and returns the end of.
template <typename WriteValue>
std::string makeReplyScriptWith(std::uint64_t id, std::size_t valueSize, WriteValue const& writeValue) {
    std::string const idText = std::to_string(id);
    std::string script;
    script.reserve(valueSize + 512); // the fixed text and three identifiers fit, so a long value is never moved
    script += "\n    if (window[\"_";
    script += idText;
    script += "\"]) {\n      window[\"_";
    script += idText;
    script += "\"](";
    std::size_t const at = script.size();
    script.resize(at + valueSize);
    char* const end = writeValue(script.data() + at);
    // The measure and the writer go together; a difference is a fault of this file, never of the value.
    if (end != script.data() + at + valueSize)
        std::abort();
    script += ")\n    } else {\n      console.warn(\"";
    script += kBridgeConsoleTag;
    script += " Couldn't find callback id ";
    script += idText;
    script += " in window. This happens when the app is reloaded while ";
    script += kNativeSideName;
    script += " is running an asynchronous operation.\")\n    }";
    return script;
}

// The decimal texts of the byte values, and their lengths.
struct ByteTexts {
    char text[256][3];
    unsigned char length[256];
    ByteTexts() {
        for (int value = 0; value < 256; ++value) {
            std::string const digits = std::to_string(value);
            length[value] = static_cast<unsigned char>(digits.size());
            for (std::size_t i = 0; i < digits.size(); ++i)
                text[value][i] = digits[i];
        }
    }
};

} // namespace

std::string replyValueText(std::string const& json) {
    if (json.size() <= kJsonParseThreshold || (json.front() != '{' && json.front() != '['))
        return json;
    std::size_t quoting = 0;
    for (char const c : json)
        quoting += c == '\\' || c == '\'';
    if (json.size() + quoting >= kMaxEscapedLength)
        return json;
    std::string escaped;
    escaped.reserve(kParseOpen.size() + json.size() + quoting + kParseClose.size());
    escaped += kParseOpen;
    for (char const c : json) {
        if (c == '\\' || c == '\'')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    escaped += kParseClose;
    return escaped;
}

std::string makeReplyScript(std::uint64_t id, std::string const& valueText) {
    return makeReplyScriptWith(id, valueText.size(), [&](char* out) {
        std::memcpy(out, valueText.data(), valueText.size());
        return out + valueText.size();
    });
}

std::string makeByteArrayReply(std::span<unsigned char const> bytes, std::uint64_t callback) {
    static ByteTexts const texts;
    // "[" digits and commas "]": the JSON text, which has no backslash or quote to escape, so the
    // JSON.parse form is the same text inside "JSON.parse('" and "')".
    std::size_t json = 2 + (bytes.empty() ? 0 : bytes.size() - 1);
    for (unsigned char const byte : bytes)
        json += texts.length[byte];
    bool const parsed = json > kJsonParseThreshold && json < kMaxEscapedLength;
    std::size_t const valueSize = json + (parsed ? kParseOpen.size() + kParseClose.size() : 0);
    return makeReplyScriptWith(callback, valueSize, [&](char* out) {
        if (parsed)
            out = std::copy(kParseOpen.begin(), kParseOpen.end(), out);
        *out++ = '[';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i != 0)
                *out++ = ',';
            unsigned char const byte = bytes[i];
            for (unsigned char k = 0; k < texts.length[byte]; ++k)
                *out++ = texts.text[byte][k];
        }
        *out++ = ']';
        if (parsed)
            out = std::copy(kParseClose.begin(), kParseClose.end(), out);
        return out;
    });
}

std::string makeTextReply(std::string_view text, std::uint64_t callback) {
    // A string is never given the JSON.parse form, so its escapes need no second layer.
    return makeReplyScriptWith(callback, measureString(text).json,
                               [&](char* out) { return writeString<false>(text, out); });
}

std::string makeInvokeReply(Outcome const& outcome, std::uint64_t callback, std::uint64_t error) {
    Measure measure;
    measureValue(outcome.value, measure);
    std::uint64_t const id = outcome.kind == Outcome::Kind::Resolved ? callback : error;
    if (!measure.writable) {
        // A string that is not valid UTF-8: the JSON writer's own refusal text, which is plain ASCII, so
        // writing it cannot fail in turn.
        auto json = writeJson(outcome.value);
        if (!json)
            return makeReplyScript(error, Json(json.error().text).dump());
        return makeReplyScript(id, replyValueText(*json));
    }
    Json::value_t const type = outcome.value.type();
    bool const container = type == Json::value_t::object || type == Json::value_t::array ||
                           type == Json::value_t::binary; // a binary value's text is an object
    bool const parsed = container && measure.json > kJsonParseThreshold &&
                        measure.json + measure.quoting < kMaxEscapedLength;
    if (!parsed)
        return makeReplyScriptWith(id, measure.json, [&](char* out) { return writeValue<false>(outcome.value, out); });
    return makeReplyScriptWith(id, kParseOpen.size() + measure.json + measure.quoting + kParseClose.size(),
                               [&](char* out) {
                                   out = std::copy(kParseOpen.begin(), kParseOpen.end(), out);
                                   out = writeValue<true>(outcome.value, out);
                                   return std::copy(kParseClose.begin(), kParseClose.end(), out);
                               });
}

} // namespace host::bridge
