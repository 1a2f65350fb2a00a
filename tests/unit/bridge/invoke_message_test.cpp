/*
 * These tests check readInvokeMessage, which takes the raw text of a page's call and returns
 * either a message or an error whose text is never empty. A message has a command string, two
 * unsigned 64-bit identifiers (callback and error), optional module and key strings, and every
 * other top-level key gathered into an arguments object. The tests cover acceptance over a table
 * of texts, how fields are split from arguments, how values are kept exactly, how lone surrogates
 * are replaced, the nesting limit, the wording of errors, and the must-refuse texts of the JSON
 * test suite. No state is shared between tests.
 */
#include "host/bridge/invoke_message.h"

#include "tests/support/needed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host::bridge {
namespace {

using nlohmann::json;

// One row of the acceptance table: the name labels failures through SCOPED_TRACE, and the text is
// a std::string so rows built with an explicit length can hold NUL bytes.
struct ReadCase {
    char const* name;
    std::string text;
    bool readable;
};

TEST(InvokeMessageReader, AcceptsOnlyStrictMessages) {
    // Identifiers must be non-negative integers that fit in 64 bits, written without a fraction or
    // exponent, so 1.0 and 1e2 are refused but -0 is accepted. Duplicate keys are refused at any
    // depth. A raw NUL is refused even after a complete object: the object is 34 bytes, so a
    // length of 35 keeps exactly one trailing NUL.
    ReadCase const cases[] = {
        {"plain call", R"({"cmd":"open_url","callback":1,"error":2,"url":"https://x"})", true},
        {"white space around", " \t\r\n{\"cmd\":\"a\",\"callback\":1,\"error\":2} \n", true},
        {"largest identifiers", R"({"cmd":"a","callback":18446744073709551615,"error":18446744073709551615})", true},
        {"identifier zero and minus zero", R"({"cmd":"a","callback":0,"error":-0})", true},
        {"nested values and extra keys", R"({"cmd":"a","callback":1,"error":2,"x":{"y":[1,{"z":null}]},"b":true})",
         true},
        {"module and key strings",
         R"({"cmd":"host","callback":1,"error":2,"__hostModule":"Dialog","__HOST_INVOKE_KEY__":"k"})", true},
        {"empty command", R"({"cmd":"","callback":1,"error":2})", true},

        {"not JSON", "hello", false},
        {"empty text", "", false},
        {"only white space", "  ", false},
        {"array", R"([{"cmd":"a","callback":1,"error":2}])", false},
        {"string", R"("{\"cmd\":\"a\"}")", false},
        {"null", "null", false},
        {"missing cmd", R"({"callback":1,"error":2})", false},
        {"cmd not a string", R"({"cmd":5,"callback":1,"error":2})", false},
        {"cmd null", R"({"cmd":null,"callback":1,"error":2})", false},
        {"missing callback", R"({"cmd":"a","error":2})", false},
        {"missing error", R"({"cmd":"a","callback":1})", false},
        {"callback 1.5", R"({"cmd":"a","callback":1.5,"error":2})", false},
        {"callback -1", R"({"cmd":"a","callback":-1,"error":2})", false},
        {"callback 2^64", R"({"cmd":"a","callback":18446744073709551616,"error":2})", false},
        {"error 2^64", R"({"cmd":"a","callback":1,"error":18446744073709551616})", false},
        {"callback 1.0", R"({"cmd":"a","callback":1.0,"error":2})", false},
        {"callback 1e2", R"({"cmd":"a","callback":1e2,"error":2})", false},
        {"callback as text", R"({"cmd":"a","callback":"1","error":2})", false},
        {"callback true", R"({"cmd":"a","callback":true,"error":2})", false},
        {"module not a string", R"({"cmd":"a","callback":1,"error":2,"__hostModule":1})", false},
        {"module null", R"({"cmd":"a","callback":1,"error":2,"__hostModule":null})", false},
        {"key not a string", R"({"cmd":"a","callback":1,"error":2,"__HOST_INVOKE_KEY__":["k"]})", false},
        {"trailing garbage", R"({"cmd":"a","callback":1,"error":2}x)", false},
        {"two objects", R"({"cmd":"a","callback":1,"error":2}{})", false},
        {"trailing comma", R"({"cmd":"a","callback":1,"error":2,})", false},
        {"byte order mark", "\xEF\xBB\xBF{\"cmd\":\"a\",\"callback\":1,\"error\":2}", false},
        {"comment", "{\"cmd\":\"a\",\"callback\":1,\"error\":2}/**/", false},
        {"duplicate cmd", R"({"cmd":"open_url","callback":1,"error":2,"cmd":"x"})", false},
        {"duplicate key", R"({"cmd":"a","callback":1,"error":2,"__HOST_INVOKE_KEY__":"a","__HOST_INVOKE_KEY__":"b"})",
         false},
        {"duplicate nested key", R"({"cmd":"a","callback":1,"error":2,"x":[{"u":1,"u":2}]})", false},
        {"lone surrogate escape", R"({"cmd":"\ud800","callback":1,"error":2})", true},
        {"unpaired surrogate before a bad escape", R"({"cmd":"\ud800\x","callback":1,"error":2})", false},
        {"invalid UTF-8", "{\"cmd\":\"\xff\",\"callback\":1,\"error\":2}", false},
        {"NUL after the object", std::string("{\"cmd\":\"a\",\"callback\":1,\"error\":2}\0", 35), false},
        {"NUL then garbage", std::string("{\"cmd\":\"a\",\"callback\":1,\"error\":2}\0garbage", 42), false},
        {"NUL inside a string", std::string("{\"cmd\":\"a\0\",\"callback\":1,\"error\":2}", 36), false},
        {"escaped NUL inside a string", R"({"cmd":"a\u0000","callback":1,"error":2})", true},
        {"huge exponent argument", R"({"cmd":"a","callback":1,"error":2,"x":1e999})", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const message = readInvokeMessage(c.text);
        // Accepted and refused texts are both checked against the row, so a refusal of an
        // expected-readable text fails just as an acceptance of a bad one does.
        EXPECT_EQ(static_cast<bool>(message), c.readable);
        // Every refusal must explain itself, so an empty error text fails even when refusal was
        // expected.
        if (!message) {
            EXPECT_FALSE(message.error().text.empty());
        }
    }
}

// The "cmd" nested inside "message" stays in the arguments; only the top-level reserved keys are
// lifted into fields.
TEST(InvokeMessageReader, SplitsFieldsFromArguments) {
    auto const message = readInvokeMessage(
        R"({"cmd":"host","callback":18446744073709551615,"error":0,"__hostModule":"Shell","message":{"cmd":"open","path":"x"},"__HOST_INVOKE_KEY__":"KEY","n":[1,2]})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->command, "host");
    EXPECT_EQ(message->callback, 18446744073709551615u);
    EXPECT_EQ(message->error, 0u);
    EXPECT_EQ(message->module, "Shell");
    EXPECT_EQ(message->invokeKey, "KEY");
    // The arguments lose cmd, callback, error, __hostModule and __HOST_INVOKE_KEY__, keeping the
    // other keys with their values.
    EXPECT_EQ(message->arguments, json::parse(R"({"message":{"cmd":"open","path":"x"},"n":[1,2]})"));

    // With no extra keys, the optional fields are empty and the arguments are an empty object, not
    // null.
    auto const plain = readInvokeMessage(R"({"cmd":"open_url","callback":1,"error":2})");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->module);
    EXPECT_FALSE(plain->invokeKey);
    EXPECT_TRUE(plain->arguments.is_object());
    EXPECT_TRUE(plain->arguments.empty());
}

// The text mixes an escaped character, raw multi-byte UTF-8 and an escaped surrogate pair. The
// pair must come out as one four-byte UTF-8 sequence, and the two 64-bit extremes must keep their
// signedness.
TEST(InvokeMessageReader, KeepsArgumentValuesExactly) {
    // Large unsigned integers, non-ASCII text and escapes reach the arguments unchanged.
    auto const message = readInvokeMessage(
        "{\"cmd\":\"a\",\"callback\":1,\"error\":2,\"big\":18446744073709551615,\"neg\":-9223372036854775808,"
        "\"text\":\"\\u00e9\xe2\x82\xac\\n\",\"pair\":\"\\ud83d\\ude00\",\"f\":1.5}");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->arguments["big"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(message->arguments["neg"].get<std::int64_t>(), INT64_MIN);
    EXPECT_EQ(message->arguments["text"].get<std::string>(), "\xc3\xa9\xe2\x82\xac\n");
    EXPECT_EQ(message->arguments["pair"].get<std::string>(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(message->arguments["f"].get<double>(), 1.5);
}

// An escaped surrogate without its partner names no character; it is read as U+FFFD wherever it stands
// (values, keys, arguments), while a proper pair and an escaped backslash before "u" stay as they are.
TEST(InvokeMessageReader, ReadsLoneSurrogatesAsReplacementCharacters) {
    std::string const replacement = "\xEF\xBF\xBD";
    struct Case {
        char const* name;
        std::string escaped; // the JSON text of a string's contents
        std::string read;
    };
    Case const cases[] = {
        {"high alone", R"(a\ud800b)", "a" + replacement + "b"},
        {"low alone", R"(\udc00)", replacement},
        {"high at the end", R"(x\udbff)", "x" + replacement},
        {"two highs", R"(\ud800\ud800)", replacement + replacement},
        {"high then a pair", R"(\ud800\ud83d\ude00)", replacement + "\xF0\x9F\x98\x80"},
        {"reversed pair", R"(\ude00\ud83d)", replacement + replacement},
        {"high then another escape", R"(\ud800\n)", replacement + "\n"},
        {"escaped backslash before u", R"(\\ud800)", "\\ud800"},
        {"upper-case hex", R"(\uD800)", replacement},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's escape is placed both in the "path" value and inside the key "k…", so value
        // strings and key strings take the same replacement. For example, "low alone" must give a
        // key of "k" followed by the replacement.
        std::string const text = R"({"cmd":"a","callback":1,"error":2,"path":")" + c.escaped + R"(","k)" + c.escaped +
                                 R"(":0})";
        auto const message = readInvokeMessage(text);
        ASSERT_TRUE(message) << message.error().text;
        EXPECT_EQ(message->arguments["path"], c.read);
        EXPECT_TRUE(message->arguments.contains("k" + c.read));
    }
    // The fault positions stay those of the page's text: the replacement has the escape's length.
    auto const broken = readInvokeMessage(R"({"cmd":"\ud800",x})");
    ASSERT_FALSE(broken);
    auto const plain = readInvokeMessage(R"({"cmd":"\u0041",x})");
    ASSERT_FALSE(plain);
    // Only the part of the error text before "; last read" is compared. Both texts put a six-byte
    // escape in the same place, so equal positions show that the replacement did not shift the
    // reported offset.
    auto const position = [](std::string const& text) { return text.substr(0, text.find("; last read")); };
    EXPECT_EQ(position(broken.error().text), position(plain.error().text));
}

// Nesting is limited, so that nothing that walks a message's value recursively later (copying it,
// writing it out) can exhaust the stack; the reader itself refuses any depth without recursing.
TEST(InvokeMessageReader, RefusesNestingDeeperThanTheLimit) {
    // With closed false the text ends while still open, so the depth refusal must come before any
    // end-of-input error.
    auto const nested = [](std::size_t levels, bool closed) {
        // The message object is level 1; `levels` - 1 arrays below it.
        std::string text = R"({"cmd":"a","callback":1,"error":2,"deep":)" + std::string(levels - 1, '[');
        if (closed)
            text += std::string(levels - 1, ']') + "}";
        return text;
    };
    // Exactly kMaxMessageDepth levels is accepted. The refusal text below is fixed, so it also
    // pins the limit at 128.
    auto const deepest = readInvokeMessage(nested(kMaxMessageDepth, true));
    ASSERT_TRUE(deepest) << deepest.error().text;
    EXPECT_TRUE(deepest->arguments["deep"].is_array());
    std::string const refusal = "the message nests arrays and objects deeper than 128 levels";
    // 200000 levels is far past what a recursive reader's stack would survive. The refusal text
    // must be the same whether or not the text is closed.
    for (std::size_t const levels : {kMaxMessageDepth + 1, std::size_t{10000}, std::size_t{200000}}) {
        SCOPED_TRACE(levels);
        for (bool const closed : {true, false}) {
            auto const message = readInvokeMessage(nested(levels, closed));
            ASSERT_FALSE(message);
            EXPECT_EQ(message.error().text, refusal);
        }
    }
    // Alternating objects and arrays, 5000 pairs deep and never closed, show that depth counts
    // both kinds of nesting.
    std::string objects = R"({"cmd":"a","callback":1,"error":2,"x":)";
    for (std::size_t i = 0; i < 5000; ++i)
        objects += R"({"y":[)";
    auto const keyed = readInvokeMessage(objects);
    ASSERT_FALSE(keyed);
    EXPECT_EQ(keyed.error().text, refusal);
}

TEST(InvokeMessageReader, DescribesTheFaultWithoutTheLibraryPrefix) {
    // A text cut off after a key produces a library syntax error, whose text must appear without
    // the library's bracketed prefix.
    auto const message = readInvokeMessage("{\"cmd\":");
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error().text.find("[json.exception"), std::string::npos);
    EXPECT_NE(message.error().text.find("syntax error"), std::string::npos);

    auto const missing = readInvokeMessage(R"({"callback":1,"error":2})");
    ASSERT_FALSE(missing);
    // A well-formed object that lacks a required field gets a fixed text naming that field.
    EXPECT_EQ(missing.error().text, "missing field `cmd`");
}

// Every text of the public JSON test suite that a strict reader must refuse is refused, quickly.
TEST(InvokeMessageReader, RefusesEveryInvalidJsonOfTheTestSuite) {
    // HOST_FIXTURES_DIR points at the fixtures. The suite's parsing texts must be present for this
    // test to mean anything.
    std::filesystem::path const folder = std::filesystem::path(HOST_FIXTURES_DIR) / "jsontestsuite" / "test_parsing";
    if (!std::filesystem::is_directory(folder))
        HOST_NEEDED_BUT_MISSING("no JSON test suite at " << folder);
    std::size_t count = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        std::string const name = entry.path().filename().string();
        // Files named with the n_ prefix are the ones a conforming reader must refuse; the others
        // are skipped.
        if (!name.starts_with("n_"))
            continue;
        SCOPED_TRACE(name);
        // The file is read in binary mode, so byte order marks, carriage returns and invalid bytes
        // reach the reader unchanged.
        std::ifstream stream(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << stream.rdbuf();
        auto const started = std::chrono::steady_clock::now();
        auto const message = readInvokeMessage(buffer.str());
        EXPECT_FALSE(message);
        if (!message) {
            EXPECT_FALSE(message.error().text.empty());
        }
        // A refusal, not a hang: a generous bound that only a runaway reader would miss.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ++count;
    }
    // The lower bound keeps an empty or partial folder from passing with nothing checked.
    EXPECT_GT(count, 150u);
}

} // namespace
} // namespace host::bridge
