#include "host/bridge/invoke_reply.h"

#include "host/bridge/reply_responder.h"
#include "tests/unit/support/main_thread_stand_in.h"
#include "tests/unit/support/recording_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace host::bridge {
namespace {

TEST(InvokeReply, HasTheFixedFiveLineForm) {
    std::string const script = makeInvokeReply(Outcome::resolved(nullptr), 42, 7);
    EXPECT_EQ(script, "\n    if (window[\"_42\"]) {\n      window[\"_42\"](null)\n    } else {\n      console.warn(\""
                      "[KelsorHost] Couldn't find callback id 42 in window. This happens when the app is reloaded "
                      "while the native host is running an asynchronous operation.\")\n    }");
}

TEST(InvokeReply, PicksTheIdentifierByOutcome) {
    EXPECT_NE(makeInvokeReply(Outcome::rejected(std::string("no")), 1, 0).find("window[\"_0\"](\"no\")"),
              std::string::npos);
    EXPECT_NE(makeInvokeReply(Outcome::resolved(true), 18446744073709551615u, 0)
                  .find("window[\"_18446744073709551615\"](true)"),
              std::string::npos);
}

// Builds a JSON object whose compact text is exactly `length` bytes long and holds a quote and a backslash.
std::string objectOfLength(std::size_t length) {
    std::string const head = R"({"a":"'\\)";
    std::string const tail = R"("})";
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

TEST(InvokeReply, UsesJsonParseOnlyAboveTheThreshold) {
    struct Case {
        char const* name;
        std::string json;
        bool parsed;
    };
    Case const cases[] = {
        {"object at threshold", objectOfLength(10240), false},
        {"object above threshold", objectOfLength(10241), true},
        {"array above threshold", "[" + std::string(10240, '1') + "]", true},
        {"long string", "\"" + std::string(20000, 'x') + "\"", false},
        {"long number-like text", std::string(20000, '1'), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const value = replyValueText(c.json);
        if (!c.parsed) {
            EXPECT_EQ(value, c.json);
            continue;
        }
        ASSERT_EQ(value.rfind("JSON.parse('", 0), 0u);
        std::string inner = value.substr(12, value.size() - 14);
        EXPECT_EQ(value.substr(value.size() - 2), "')");
        // Undoing the escapes gives back the JSON text.
        std::string unescaped;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\') {
                ASSERT_LT(i + 1, inner.size());
                ASSERT_TRUE(inner[i + 1] == '\\' || inner[i + 1] == '\'');
                ++i;
            } else {
                ASSERT_NE(inner[i], '\'');
            }
            unescaped.push_back(inner[i]);
        }
        EXPECT_EQ(unescaped, c.json);
    }
}

TEST(InvokeReply, SendsUnwritableValuesToTheErrorCallback) {
    std::string const script = makeInvokeReply(Outcome::resolved(std::string("\xff\xfe")), 1, 2);
    EXPECT_EQ(script.find("window[\"_1\"]("), std::string::npos);
    EXPECT_NE(script.find("window[\"_2\"](\""), std::string::npos);
}

// The one-pass writer of byte replies writes exactly what the general writer writes for the same array
// of numbers, on both sides of the JSON.parse threshold.
TEST(InvokeReply, ByteArrayRepliesMatchTheGeneralWriter) {
    auto const bytesOf = [](std::size_t count, std::size_t twoDigitBytes) {
        // `count` bytes of 1 ("1" each), the first `twoDigitBytes` of them 10 ("10").
        std::vector<unsigned char> bytes(count, 1);
        for (std::size_t i = 0; i < twoDigitBytes; ++i)
            bytes[i] = 10;
        return bytes;
    };
    std::vector<unsigned char> every(300);
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<unsigned char>(i * 7 % 256);
    struct Case {
        char const* name;
        std::vector<unsigned char> bytes;
        bool parsed;
    };
    Case const cases[] = {
        {"empty", {}, false},
        {"one byte", {0}, false},
        {"every value", every, false},
        // "[" + 5119 numbers + 5118 commas + "]" = 10239 + one extra digit per two-digit byte.
        {"exactly at the threshold", bytesOf(5119, 1), false},
        {"one byte over the threshold", bytesOf(5119, 2), true},
        {"large", bytesOf(100000, 5000), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json array = nlohmann::json::array();
        for (unsigned char const byte : c.bytes)
            array.push_back(byte);
        std::string const expected = makeInvokeReply(Outcome::resolved(array), 77, 78);
        std::string const written = makeByteArrayReply(c.bytes, 77);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(written.find("JSON.parse('") != std::string::npos, c.parsed);
        // Sized exactly: no spare capacity beyond the fixed part, whatever the length.
        EXPECT_LE(written.capacity(), written.size() + 512);
    }
}

// The reply as it was written before the one-pass writer: the JSON writer's whole text, then its
// single-quoted form where it is used, then the script around it. The writer must match it byte for byte.
std::string referenceReply(Outcome const& outcome, std::uint64_t callback, std::uint64_t error) {
    std::string json;
    try {
        json = outcome.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (nlohmann::json::exception const& exception) {
        return makeReplyScript(error, nlohmann::json(exception.what()).dump());
    }
    std::string value = json;
    if (json.size() > kJsonParseThreshold && (json.front() == '{' || json.front() == '[')) {
        std::string escaped;
        for (char const c : json) {
            if (c == '\\' || c == '\'')
                escaped.push_back('\\');
            escaped.push_back(c);
        }
        value = "JSON.parse('" + escaped + "')";
    }
    return makeReplyScript(outcome.kind == Outcome::Kind::Resolved ? callback : error, value);
}

// The value text between "window[\"_<id>\"](" and the closing ")" of the first call.
std::string valueTextOf(std::string const& script, std::uint64_t id) {
    std::string const open = "window[\"_" + std::to_string(id) + "\"](";
    std::size_t const start = script.find(open) + open.size();
    std::size_t const end = script.rfind(")\n    } else {");
    return script.substr(start, end - start);
}

// A string of every kind of byte the escapes treat apart, `repeat` times, so that each lands at every
// offset within a word.
std::string mixedText(std::size_t repeat) {
    std::string const piece = std::string("plain ASCII text, ") + "quote \" backslash \\ apostrophe ' slash / " +
                              "tab \t newline \n return \r back \b feed \f nul " + std::string(1, '\0') +
                              " unit \x1f escape \x1b del \x7f " + "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91 ";
    std::string text;
    for (std::size_t i = 0; i < repeat; ++i)
        text += piece.substr(i % 7) + piece.substr(0, i % 7);
    return text;
}

TEST(InvokeReply, WritesTheJsonWritersTextForEveryKindOfValue) {
    using nlohmann::json;
    struct Case {
        char const* name;
        json value;
        char const* text; // the value text in the script, when short enough to state
    };
    Case const cases[] = {
        {"null", nullptr, "null"},
        {"booleans", json::array({true, false}), "[true,false]"},
        {"integers", json::array({0, -1, std::int64_t{-9223372036854775807 - 1}, 18446744073709551615u}),
         "[0,-1,-9223372036854775808,18446744073709551615]"},
        {"floating point", json::array({0.1, -0.0, 1e100, 2.5e-7, 3.0}), "[0.1,-0.0,1e+100,2.5e-07,3.0]"},
        {"not a number", json(std::nan("")), "null"},
        {"empty string, array and object", json::array({"", json::array(), json::object()}), R"(["",[],{}])"},
        {"two-letter escapes", "\"\\\b\f\n\r\t", R"("\"\\\b\f\n\r\t")"},
        {"other control characters", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"kept as they are", "/'\x7f\xC3\xA9\xF0\x9F\x94\x91", "\"/'\x7f\xC3\xA9\xF0\x9F\x94\x91\""},
        {"object keys sorted and escaped", json{{"b", 1}, {"a\"\n", json{{"z", nullptr}}}}, R"({"a\"\n":{"z":null},"b":1})"},
        {"binary", json::binary({1, 2}), R"({"bytes":[1,2],"subtype":null})"},
        {"long string", mixedText(2000), nullptr},
        {"object just at the threshold", json{{"k", std::string(10240 - 8, '\'')}}, nullptr},
        {"object just over the threshold", json{{"k", std::string(10240 - 7, '\'')}}, nullptr},
        {"large array with quotes, backslashes and apostrophes", json::array({mixedText(500), 1.5, json{{"'\\", mixedText(3)}}}),
         nullptr},
        {"deep", json::parse(std::string(200, '[') + "\"\\\\'\"" + std::string(200, ']')), nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto const& outcome : {Outcome::resolved(c.value), Outcome::rejected(c.value)}) {
            std::string const written = makeInvokeReply(outcome, 31, 32);
            ASSERT_EQ(written, referenceReply(outcome, 31, 32));
            // Sized exactly: no spare capacity beyond the fixed part, whatever the length.
            EXPECT_LE(written.capacity(), written.size() + 512);
        }
        if (c.text) {
            EXPECT_EQ(valueTextOf(makeInvokeReply(Outcome::resolved(c.value), 31, 32), 31), c.text);
        }
    }
    // Across the threshold the single-quoted form starts, with its second layer of escapes.
    EXPECT_EQ(valueTextOf(makeInvokeReply(Outcome::resolved(cases[13].value), 1, 2), 1).rfind("JSON.parse('{\"k\":\"\\'", 0),
              0u);
}

// Strings that the JSON writer refuses go to the error callback with its own text, wherever they stand.
TEST(InvokeReply, RefusesIllFormedTextsWithTheWritersText) {
    using nlohmann::json;
    struct Case {
        char const* name;
        json value;
        char const* refusal;
    };
    Case const cases[] = {
        {"invalid byte", "ab\xff", "[json.exception.type_error.316] invalid UTF-8 byte at index 2: 0xFF"},
        {"lone surrogate", "\xED\xA0\x80", "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xA0"},
        {"overlong form", "\xC0\xAF", "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xC0"},
        {"cut short", "a\xE2\x82", "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0x82"},
        {"in a key", json{{"\xF5", 1}}, "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xF5"},
        {"deep in a large array", json::array({mixedText(400), json{{"k", "x\x80"}}}),
         "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0x80"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const written = makeInvokeReply(Outcome::resolved(c.value), 5, 6);
        EXPECT_EQ(written, referenceReply(Outcome::resolved(c.value), 5, 6));
        EXPECT_EQ(valueTextOf(written, 6), json(c.refusal).dump());
    }
}

// The text reply of a checked file writes what the general writer writes for that string.
TEST(InvokeReply, TextRepliesMatchTheGeneralWriter) {
    std::string const texts[] = {"", "a", "\"", std::string(1, '\0'), mixedText(1), mixedText(40000),
                                 std::string(10u << 20, 'x') + "\n"};
    for (std::string const& text : texts) {
        SCOPED_TRACE(text.size());
        std::string const written = makeTextReply(text, 9);
        ASSERT_EQ(written, makeInvokeReply(Outcome::resolved(text), 9, 10));
        EXPECT_LE(written.capacity(), written.size() + 512);
    }
}

TEST(ReplyResponder, EvaluatesAtOnceOnTheMainThreadAndPostsFromOthers) {
    auto window = std::make_shared<testing::RecordingWindow>();
    respond(window, Outcome::resolved(1), 5, 6);
    ASSERT_EQ(window->scripts.size(), 1u);

    std::thread worker([&] { respond(window, Outcome::rejected(std::string("late")), 5, 6); });
    worker.join();
    EXPECT_EQ(window->scripts.size(), 1u);
    EXPECT_EQ(testing::runPostedTasks(), 1u);
    ASSERT_EQ(window->scripts.size(), 2u);
    EXPECT_NE(window->scripts[1].find("window[\"_6\"](\"late\")"), std::string::npos);
}

} // namespace
} // namespace host::bridge
