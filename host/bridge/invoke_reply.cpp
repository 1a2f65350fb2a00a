// Writing reply scripts. A reply's JSON text is measured first (its length, and how many characters the
// single-quoted JSON.parse form adds) and then written once, straight into the script at its place:
// no intermediate JSON text, no copy of it. The text is the JSON writer's compact form byte for byte:
// keys in the objects' order, non-ASCII kept as UTF-8, only '"', '\' and the control characters escaped
// (\b \t \n \f \r, the rest as \u00xx with lower-case digits).
#include "host/bridge/invoke_reply.h"

#include "host/base/log_tag.h"
#include "host/base/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && !defined(HOST_PORTABLE_BLOCKS)
#include <emmintrin.h>
#endif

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

// The bytes that the escapes treat apart are found a block at a time: sixteen bytes with SSE2, where the
// processor has it, otherwise eight bytes read as one little-endian number. Each gives its marks as
// bits, the first byte's lowest: one bit per byte with SSE2, the high bit of each byte otherwise.
struct BlockMarks {
    std::uint64_t control;    // below 0x20
    std::uint64_t quote;      // the double quote
    std::uint64_t backslash;
    std::uint64_t apostrophe; // the single quote, for the single-quoted form
};

#if defined(__SSE2__) && !defined(HOST_PORTABLE_BLOCKS)

constexpr bool kWholeBlocks = true;
constexpr std::size_t kBlockSize = 16;
constexpr int kBitsPerByte = 1;

[[gnu::always_inline]] inline std::uint64_t equalBytes(__m128i block, char value) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(value))));
}

[[gnu::always_inline]] inline BlockMarks marksOf(char const* at) {
    __m128i const block = _mm_loadu_si128(reinterpret_cast<__m128i const*>(at));
    __m128i const last = _mm_set1_epi8(0x1F);
    auto const control = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, last), last)));
    return {control, equalBytes(block, '"'), equalBytes(block, '\\'), equalBytes(block, '\'')};
}

// The control characters of the block that have a two-character escape.
std::uint64_t shortFormsOf(char const* at) {
    __m128i const block = _mm_loadu_si128(reinterpret_cast<__m128i const*>(at));
    return equalBytes(block, '\n') | equalBytes(block, '\t') | equalBytes(block, '\r') | equalBytes(block, '\b') |
           equalBytes(block, '\f');
}

std::size_t markCount(std::uint64_t marks) {
    static constexpr auto kCounts = [] {
        std::array<unsigned char, 256> counts{};
        for (int i = 0; i < 256; ++i)
            counts[static_cast<std::size_t>(i)] = static_cast<unsigned char>(std::popcount(static_cast<unsigned>(i)));
        return counts;
    }();
    return kCounts[marks & 0xFF] + kCounts[(marks >> 8) & 0xFF];
}

#else

constexpr bool kWholeBlocks = std::endian::native == std::endian::little;
constexpr std::size_t kBlockSize = 8;
constexpr int kBitsPerByte = 8;
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of every byte of `word` that is zero, and no other bit (no carry crosses a byte).
[[gnu::always_inline]] constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

[[gnu::always_inline]] inline std::uint64_t wordAt(char const* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

[[gnu::always_inline]] inline std::uint64_t equalBytes(std::uint64_t word, unsigned char value) {
    return zeroBytes(word ^ (kOnes * value));
}

[[gnu::always_inline]] inline BlockMarks marksOf(char const* at) {
    std::uint64_t const word = wordAt(at);
    return {zeroBytes(word & (kOnes * 0xE0)), equalBytes(word, '"'), equalBytes(word, '\\'), equalBytes(word, '\'')};
}

std::uint64_t shortFormsOf(char const* at) {
    std::uint64_t const word = wordAt(at);
    return equalBytes(word, '\n') | equalBytes(word, '\t') | equalBytes(word, '\r') | equalBytes(word, '\b') |
           equalBytes(word, '\f');
}

// The bits moved to the bottom of each byte and summed into the top one.
std::size_t markCount(std::uint64_t marks) {
    return static_cast<std::size_t>(((marks >> 7) * kOnes) >> 56);
}

#endif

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

// The length of the string's JSON text with its quotes, and what the single-quoted form adds to it:
// counted a block at a time from the marks.
ByteCost measureString(std::string_view text) {
    ByteCost cost{text.size() + 2, 0};
    char const* const data = text.data();
    std::size_t const size = text.size();
    std::size_t at = 0;
    if constexpr (kWholeBlocks) {
        for (; at + kBlockSize <= size; at += kBlockSize) {
            BlockMarks const marks = marksOf(data + at);
            if ((marks.control | marks.quote | marks.backslash | marks.apostrophe) == 0)
                continue;
            std::size_t const controls = markCount(marks.control);
            // Each escape adds one character (a backslash), those written as \u00xx five.
            cost.json += markCount(marks.quote | marks.backslash) + controls;
            if (controls != 0)
                cost.json += 4 * markCount(marks.control & ~shortFormsOf(data + at));
            // Every escape has one backslash (that of a backslash two), and each needs one more in the
            // quoted form, as does a single quote.
            cost.quoting += markCount(marks.quote | marks.apostrophe) + 2 * markCount(marks.backslash) + controls;
        }
    }
    for (; at < size; ++at) {
        ByteCost const byte = byteCost(static_cast<unsigned char>(data[at]));
        cost.json += byte.json - 1;
        cost.quoting += byte.quoting;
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

// Writes the escape of `byte` (one that needs one) at `out` and returns its end.
template <bool quoted> char* writeEscape(unsigned char byte, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (byte == '\'')
        return put<quoted>(out, '\'');
    out = put<quoted>(out, '\\');
    if (kEscapes.kind[byte] == 1)
        return put<quoted>(out, kEscapes.letter[byte]);
    *out++ = 'u';
    *out++ = '0';
    *out++ = '0';
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 0xF];
    return out;
}

// Writes the string's JSON text with its quotes at `out` and returns its end: the runs between the bytes
// that need escapes copied whole, those bytes found a block at a time.
template <bool quoted> char* writeString(std::string_view text, char* out) {
    out = put<quoted>(out, '"');
    char const* const data = text.data();
    std::size_t const size = text.size();
    std::size_t at = 0;
    std::size_t plain = 0; // the start of the run not yet copied
    auto const escapeAt = [&](std::size_t position) {
        std::memcpy(out, data + plain, position - plain);
        out += position - plain;
        plain = position + 1;
        out = writeEscape<quoted>(static_cast<unsigned char>(data[position]), out);
    };
    if constexpr (kWholeBlocks) {
        for (; at + kBlockSize <= size; at += kBlockSize) {
            BlockMarks const marks = marksOf(data + at);
            std::uint64_t bits = marks.control | marks.quote | marks.backslash | (quoted ? marks.apostrophe : 0);
            for (; bits != 0; bits &= bits - 1)
                escapeAt(at + static_cast<std::size_t>(std::countr_zero(bits)) / kBitsPerByte);
        }
    }
    for (; at < size; ++at) {
        auto const byte = static_cast<unsigned char>(data[at]);
        if (kEscapes.kind[byte] != 0 || (quoted && byte == '\''))
            escapeAt(at);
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
    script += kHostLogTag;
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
