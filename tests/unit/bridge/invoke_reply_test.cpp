#include "host/bridge/invoke_reply.h"

#include "host/bridge/reply_responder.h"
#include "tests/unit/support/main_thread_stand_in.h"
#include "tests/unit/support/recording_window.h"

#include <gtest/gtest.h>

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
