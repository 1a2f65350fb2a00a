/*
 * Tests CommandDispatcher, which looks up a command row by exact name. It checks that each listed
 * argument key is present and holds a JSON string, and only then runs the row's function with the
 * strings in key order. dispatch returns an Outcome that resolves with null or rejects with a
 * text. Calling the dispatcher with an InvokeCall instead settles the call in its window with one
 * script naming the callback or the error id. Rejection texts are compared character for
 * character, including how numbers are printed.
 */
#include "host/commands/command_dispatcher.h"

#include "tests/unit/support/recording_window.h"

#include <gtest/gtest.h>

#include <memory>

namespace host::commands {
namespace {

using nlohmann::json;

// A table with the host's one row shape, whose command records what it ran with.
struct RecordingTable {
    // Each URL the command received, in call order.
    std::vector<std::string> ran;
    // When set, the command still records its argument and then fails with this text.
    std::optional<std::string> failure;

    // Builds a fresh dispatcher over a single open_url row; the lambda captures this, so the table
    // must outlive the dispatcher.
    CommandDispatcher handler() {
        return CommandDispatcher({CommandRow{"open_url", {"url"}, [this](std::vector<std::string> arguments) -> Result<void> {
                                             // Recording comes before the failure check, so a
                                             // failing run still shows up in ran.
                                             ran.push_back(arguments.at(0));
                                             if (failure)
                                                 return makeError(ErrorKind::Refused, *failure);
                                             return {};
                                         }}});
    }
};

TEST(CommandDispatcher, RejectsArgumentsWithTheExactTexts) {
    struct Case {
        char const* name;
        std::string command;
        json arguments;
        std::string rejection;  // empty: the command runs and the call resolves
    };
    // Argument errors share this prefix naming the key and the command; the detail after it
    // depends on the JSON type, and a missing key repeats the command name inside it.
    std::string const prefix = "invalid args `url` for command `open_url`: ";
    std::string const missing = prefix + "command open_url missing required key url";
    // Name and key lookups are case-sensitive and not trimmed. The name is checked first, so
    // "close" with an array argument reports not found rather than bad arguments. Floats print in
    // shortest form, keeping ".0" on 2.0 and writing 1e300 as "1e+300".
    Case const cases[] = {
        {"string url", "open_url", {{"url", "https://example.org"}}, ""},
        {"empty string", "open_url", {{"url", ""}}, ""},
        {"extra keys ignored", "open_url", {{"url", "https://a.b"}, {"target", 1}, {"URL", 2}}, ""},
        {"null", "open_url", {{"url", nullptr}}, prefix + "invalid type: null, expected a string"},
        {"true", "open_url", {{"url", true}}, prefix + "invalid type: boolean `true`, expected a string"},
        {"false", "open_url", {{"url", false}}, prefix + "invalid type: boolean `false`, expected a string"},
        {"integer", "open_url", json::parse(R"({"url":5})"), prefix + "invalid type: integer `5`, expected a string"},
        {"negative", "open_url", json::parse(R"({"url":-5})"), prefix + "invalid type: integer `-5`, expected a string"},
        {"big unsigned", "open_url", json::parse(R"({"url":18446744073709551615})"),
         prefix + "invalid type: integer `18446744073709551615`, expected a string"},
        {"float", "open_url", json::parse(R"({"url":1.5})"), prefix + "invalid type: floating point `1.5`, expected a string"},
        {"float shortest", "open_url", json::parse(R"({"url":0.1})"),
         prefix + "invalid type: floating point `0.1`, expected a string"},
        {"integral float", "open_url", json::parse(R"({"url":2.0})"),
         prefix + "invalid type: floating point `2.0`, expected a string"},
        {"exponent", "open_url", json::parse(R"({"url":1e300})"),
         prefix + "invalid type: floating point `1e+300`, expected a string"},
        {"array", "open_url", json::parse(R"({"url":["https://a.b"]})"), prefix + "invalid type: sequence, expected a string"},
        {"object", "open_url", json::parse(R"({"url":{"href":"https://a.b"}})"), prefix + "invalid type: map, expected a string"},
        {"missing", "open_url", json::object(), missing},
        {"upper case key", "open_url", {{"URL", "https://a.b"}}, missing},
        {"title case key", "open_url", {{"Url", "https://a.b"}}, missing},
        {"upper case name", "OPEN_URL", {{"url", "https://a.b"}}, "command OPEN_URL not found"},
        {"title case name", "Open_url", {{"url", "https://a.b"}}, "command Open_url not found"},
        {"trailing blank", "open_url ", {{"url", "https://a.b"}}, "command open_url  not found"},
        {"cut short", "open_ur", {{"url", "https://a.b"}}, "command open_ur not found"},
        {"empty name", "", {{"url", "https://a.b"}}, "command  not found"},
        {"unknown with bad args", "close", json::array(), "command close not found"},
    };
    // A new table per case makes ran start empty for each one.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTable table;
        bridge::Outcome const outcome = table.handler().dispatch(c.command, c.arguments);
        if (c.rejection.empty()) {
            EXPECT_EQ(outcome.kind, bridge::Outcome::Kind::Resolved);
            // A resolved call carries a null value, whatever the command returned.
            EXPECT_TRUE(outcome.value.is_null());
            ASSERT_EQ(table.ran.size(), 1u);
            EXPECT_EQ(table.ran[0], c.arguments.at("url").get<std::string>());
        } else {
            EXPECT_EQ(outcome.kind, bridge::Outcome::Kind::Rejected);
            EXPECT_EQ(outcome.value, json(c.rejection));
            EXPECT_TRUE(table.ran.empty()) << "the command must not run";
        }
    }
}

TEST(CommandDispatcher, RejectsWithTheCommandsOwnTextAsAString) {
    RecordingTable table;
    table.failure = "Failed to open browser: nope";
    // The command's own error text becomes the rejection value as a plain JSON string, with no
    // argument prefix added.
    bridge::Outcome const outcome = table.handler().dispatch("open_url", {{"url", "x"}});
    EXPECT_EQ(outcome.kind, bridge::Outcome::Kind::Rejected);
    ASSERT_TRUE(outcome.value.is_string());
    EXPECT_EQ(outcome.value.get<std::string>(), "Failed to open browser: nope");
}

TEST(CommandDispatcher, SettlesEveryCallExactlyOnceWithItsIdentifiers) {
    RecordingTable table;
    CommandDispatcher const handler = table.handler();
    auto window = std::make_shared<testing::RecordingWindow>();
    // Every call uses callback id 11 and error id 22, so each reply can be told apart by the
    // function it names.
    auto callWith = [&](std::string command, json arguments) {
        handler(bridge::InvokeCall{window, std::move(command), std::move(arguments), 11, 22});
    };
    callWith("open_url", {{"url", "https://example.org"}});
    callWith("open_url", json::object());
    callWith("nope", json::object());
    table.failure = "Failed to open browser: no";
    callWith("open_url", {{"url", "https://example.org"}});
    ASSERT_EQ(window->scripts.size(), 4u);
    // Only the first call succeeds, so only its script resolves the callback, with null.
    EXPECT_NE(window->scripts[0].find("window[\"_11\"](null)"), std::string::npos);
    // Scripts 1 to 3 come from a missing key, an unknown name and a failing command; each rejects
    // through the error id with a string and never touches the callback.
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(window->scripts[i].find("window[\"_22\"](\""), std::string::npos);
        EXPECT_EQ(window->scripts[i].find("window[\"_11\"]("), std::string::npos);
    }
    // The released call no longer holds the window.
    EXPECT_EQ(window.use_count(), 1);
}

} // namespace
} // namespace host::commands
