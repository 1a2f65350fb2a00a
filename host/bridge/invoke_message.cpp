// Strict reading of page-to-host call messages.
#include "host/bridge/invoke_message.h"

#include <limits>
#include <vector>

namespace host::bridge {

namespace {

using nlohmann::json;

// Builds the JSON value of a text through the reader's event interface, keeping its own stack of open
// containers. Unlike the library's own tree builder it refuses a key that an object already holds:
// readers disagree on which of two equal keys wins, so a text that repeats one (JSON.stringify never
// writes such a text) is refused rather than read one way here and another way elsewhere.
class StrictTreeBuilder {
  public:
    bool null() { return addValue(json(nullptr)); }
    bool boolean(bool value) { return addValue(json(value)); }
    bool number_integer(json::number_integer_t value) { return addValue(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return addValue(json(value)); }
    bool number_float(json::number_float_t value, json::string_t const&) { return addValue(json(value)); }
    bool string(json::string_t& value) { return addValue(json(std::move(value))); }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return openContainer(json::object()); }
    bool key(json::string_t& key) {
        json& object = *m_open.back();
        if (object.contains(key))
            return fail("duplicate object key " + json(key).dump());
        m_pendingKey = std::move(key);
        return true;
    }
    bool end_object() {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return openContainer(json::array()); }
    bool end_array() {
        m_open.pop_back();
        return true;
    }

    bool parse_error(std::size_t, std::string const&, json::exception const& exception) {
        return fail(withoutExceptionPrefix(exception.what()));
    }

    json& root() { return m_root; }
    std::string const& failure() const { return m_failure; }

  private:
    // The library prefixes its messages with "[json.exception.parse_error.101] "; the page needs the rest.
    static std::string withoutExceptionPrefix(std::string text) {
        if (!text.empty() && text.front() == '[') {
            auto const end = text.find("] ");
            if (end != std::string::npos)
                text.erase(0, end + 2);
        }
        return text;
    }

    bool fail(std::string text) {
        m_failure = std::move(text);
        return false;
    }

    // Places `value` where the text puts it and returns the stored value.
    json* place(json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        json& slot = container[m_pendingKey];
        slot = std::move(value);
        return &slot;
    }

    bool addValue(json value) {
        place(std::move(value));
        return true;
    }

    bool openContainer(json empty) {
        // Whatever later walks the value (copying, comparing, writing it out) may recurse once per level.
        if (m_open.size() >= kMaxMessageDepth)
            return fail("the message nests arrays and objects deeper than " + std::to_string(kMaxMessageDepth) +
                        " levels");
        m_open.push_back(place(std::move(empty)));
        return true;
    }

    json m_root;
    // Open containers, innermost last. The pointers stay valid: a container is only appended to while it
    // is the innermost one, and an object's elements do not move when another key is added (std::map).
    std::vector<json*> m_open;
    std::string m_pendingKey;
    std::string m_failure;
};

// The identifiers are JSON integers of zero or more that fit 64 bits. The reader stores a larger
// integer, and every number with a fraction or an exponent, as a floating-point number, so those fail here.
Result<std::uint64_t> readIdentifier(json const& object, std::string_view key) {
    auto const found = object.find(key);
    if (found == object.end())
        return makeError(ErrorKind::InvalidInput, "missing field `" + std::string(key) + "`");
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() == 0)
        return std::uint64_t{0}; // "-0"
    return makeError(ErrorKind::InvalidInput, "invalid value for field `" + std::string(key) +
                                                  "`: expected an integer from 0 to 18446744073709551615");
}

Result<std::optional<std::string>> readOptionalString(json const& object, std::string_view key) {
    auto const found = object.find(key);
    if (found == object.end())
        return std::optional<std::string>();
    if (!found->is_string())
        return makeError(ErrorKind::InvalidInput,
                         "invalid type for field `" + std::string(key) + "`: expected a string");
    return std::optional<std::string>(found->get<std::string>());
}

bool startsWithByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF");
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of the escape "\uXXXX" that starts at `at`, or -1 when none starts there.
int unicodeEscapeAt(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!isHex(text[i]))
            return -1;
        char const c = text[i];
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// The escape grammar lets a string hold "\ud800" without its partner, which names no character. Such
// an escape is read as U+FFFD (the replacement character), by writing "\ufffd" in its place: the same
// length, so the reader's positions stay those of the page's text. Returns the text unchanged (and
// `copy` untouched) when it has none.
std::string_view replaceLoneSurrogates(std::string_view text, std::string& copy) {
    bool inString = false;
    bool copied = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        int const value = unicodeEscapeAt(text, i);
        if (value < 0) {
            ++i; // a two-character escape, or a bad one that the reader reports
            continue;
        }
        bool lone = false;
        if (value >= 0xD800 && value <= 0xDBFF) {
            int const next = unicodeEscapeAt(text, i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 11; // a pair
                continue;
            }
            lone = true;
        } else {
            lone = value >= 0xDC00 && value <= 0xDFFF;
        }
        if (lone) {
            if (!copied) {
                copy.assign(text);
                copied = true;
            }
            copy.replace(i + 2, 4, "fffd");
        }
        i += 5;
    }
    return copied ? std::string_view(copy) : text;
}

// The library's reader takes a NUL byte for the end of the text, so "{...}\0anything" would be read as
// "{...}". A raw NUL belongs nowhere in JSON text (inside strings it must be escaped).
std::size_t findNulByte(std::string_view text) {
    return text.find('\0');
}

} // namespace

Result<InvokeMessage> readInvokeMessage(std::string_view text) {
    // The library skips a leading byte order mark; JSON white space does not include one.
    if (startsWithByteOrderMark(text))
        return makeError(ErrorKind::InvalidInput, "unexpected byte order mark before the JSON text");

    if (auto const nul = findNulByte(text); nul != std::string_view::npos)
        return makeError(ErrorKind::InvalidInput, "unexpected NUL byte at byte " + std::to_string(nul + 1));

    std::string withReplacements;
    std::string_view const readable = replaceLoneSurrogates(text, withReplacements);

    StrictTreeBuilder builder;
    bool read = false;
    try {
        read = json::sax_parse(readable.begin(), readable.end(), &builder, json::input_format_t::json, true, false);
    } catch (json::exception const& exception) {
        // The event interface reports faults through parse_error; this is only a guard.
        return makeError(ErrorKind::InvalidInput, exception.what());
    }
    if (!read)
        return makeError(ErrorKind::InvalidInput, builder.failure());

    json& root = builder.root();
    if (!root.is_object())
        return makeError(ErrorKind::InvalidInput,
                         std::string("invalid type: ") + root.type_name() + ", expected an object");

    InvokeMessage message;
    auto const command = root.find(kCommandKey);
    if (command == root.end())
        return makeError(ErrorKind::InvalidInput, "missing field `cmd`");
    if (!command->is_string())
        return makeError(ErrorKind::InvalidInput, "invalid type for field `cmd`: expected a string");
    message.command = command->get<std::string>();

    auto callback = readIdentifier(root, kCallbackKey);
    if (!callback)
        return callback.error();
    message.callback = *callback;
    auto error = readIdentifier(root, kErrorKey);
    if (!error)
        return error.error();
    message.error = *error;

    auto module = readOptionalString(root, kModuleKey);
    if (!module)
        return module.error();
    message.module = std::move(*module);
    auto invokeKey = readOptionalString(root, kInvokeKeyKey);
    if (!invokeKey)
        return invokeKey.error();
    message.invokeKey = std::move(*invokeKey);

    for (auto& [key, value] : root.items()) {
        if (key == kCommandKey || key == kCallbackKey || key == kErrorKey || key == kModuleKey || key == kInvokeKeyKey)
            continue;
        message.arguments[key] = std::move(value);
    }
    return message;
}

} // namespace host::bridge
