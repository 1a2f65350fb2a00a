/*
 * Unit tests for decoding dialog requests from JSON messages and for shaping the reply to a file
 * dialog. decodeMessageDialog and decodeFileDialog each take a whole message object. Each returns
 * either a request struct or an error whose text the tests compare word for word. fileDialogAnswer
 * turns the paths a dialog returned into the JSON reply, which is null when nothing was chosen.
 * Each refusal case runs in a loop under SCOPED_TRACE, so a failure names its case.
 */
#include "host/modules/dialog_requests.h"

#include <gtest/gtest.h>

namespace host::modules {
namespace {

using nlohmann::json;

// Absent fields take their defaults: no title and kind Info. The message text is kept verbatim,
// format markers included, and an extra cmd key does not change the result.
TEST(DialogRequests, MessageDialogsReadTextTitleAndType) {
    auto const plain = decodeMessageDialog({{"cmd", "messageDialog"}, {"message", "Hello %s"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->message, "Hello %s");
    EXPECT_FALSE(plain->title);
    EXPECT_EQ(plain->kind, MessageKind::Info);

    // The type values are lowercase words; the refusal cases below show that "Info" with a capital
    // letter is rejected.
    auto const titled = decodeMessageDialog({{"message", "m"}, {"title", "Careful"}, {"type", "warning"}});
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title, "Careful");
    EXPECT_EQ(titled->kind, MessageKind::Warning);
    EXPECT_EQ(decodeMessageDialog({{"message", "m"}, {"type", "error"}})->kind, MessageKind::Error);
    EXPECT_FALSE(decodeMessageDialog({{"message", "m"}, {"title", nullptr}})->title) << "null is absent";

    struct Case {
        char const* name;
        json message;
        char const* refusal;
    };
    // Each case pairs a message with its exact refusal text. The field name appears in backticks
    // and the type found is named in JSON terms (number, boolean).
    Case const cases[] = {
        {"no message", {{"cmd", "confirmDialog"}}, "missing field `message`"},
        {"a message that is not a text",
         {{"message", 3}},
         "invalid type for field `message`: expected a string, found a number"},
        {"a title that is not a text",
         {{"message", "m"}, {"title", true}},
         "invalid type for field `title`: expected a string, found a boolean"},
        {"an unknown type",
         {{"message", "m"}, {"type", "Info"}},
         "invalid value for field `type`: expected one of `info`, `warning`, `error`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const read = decodeMessageDialog(c.message);
        // ASSERT stops this case before error() is read from a result that holds a value.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, c.refusal);
    }
}

// Options live under an "options" key. When that key is absent or null, every option falls back to
// empty or false.
TEST(DialogRequests, FileDialogsReadTheirOptions) {
    auto const none = decodeFileDialog({{"cmd", "openDialog"}});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->title);
    EXPECT_FALSE(none->defaultPath);
    EXPECT_TRUE(none->filters.empty());
    EXPECT_FALSE(none->multiple);
    EXPECT_FALSE(none->directory);
    EXPECT_TRUE(decodeFileDialog({{"options", nullptr}})) << "null options are no options";

    // Keys the decoder does not know, such as "recursive", are accepted without complaint, since
    // the decode still succeeds.
    auto const full = decodeFileDialog(
        {{"options",
          {{"title", "Pick"},
           {"defaultPath", "/home/ada/a.png"},
           {"filters",
            {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}, {{"name", "All"}, {"extensions", {"*"}}}}},
           {"multiple", true},
           {"directory", false},
           {"recursive", true}}}});
    // The error text is streamed only when the assertion fails, so it shows the refusal if
    // decoding fails unexpectedly.
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(full->title, "Pick");
    EXPECT_EQ(full->defaultPath, std::filesystem::path("/home/ada/a.png"));
    ASSERT_EQ(full->filters.size(), 2u);
    EXPECT_EQ(full->filters[0].name, "Images");
    EXPECT_EQ(full->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_TRUE(full->multiple);
    EXPECT_FALSE(decodeFileDialog({{"options", {{"defaultPath", ""}}}})->defaultPath) << "an empty default is none";

    struct Case {
        char const* name;
        json options;
        char const* refusal;
    };
    // The loop wraps each value as {"options": value}, so each case shows only the options value.
    // A filter needs both name and extensions, and every extension must be a string.
    Case const cases[] = {
        {"options that are a text", "x", "invalid type for field `options`: expected an object, found a string"},
        {"a default path that is a number",
         {{"defaultPath", 1}},
         "invalid type for field `defaultPath`: expected a string, found a number"},
        {"filters that are an object",
         {{"filters", {{"name", "x"}}}},
         "invalid type for field `filters`: expected an array of {name, extensions}, found an object"},
        {"a filter without extensions", {{"filters", {{{"name", "x"}}}}}, "missing field `extensions`"},
        {"a filter without a name", {{"filters", {{{"extensions", {"png"}}}}}}, "missing field `name`"},
        {"an extension that is a number",
         {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}},
         "invalid type for field `extensions`: expected an array of strings, found a number"},
        {"multiple as a text",
         {{"multiple", "yes"}},
         "invalid type for field `multiple`: expected a boolean, found a string"},
        {"directory as a number",
         {{"directory", 1}},
         "invalid type for field `directory`: expected a boolean, found a number"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const read = decodeFileDialog({{"options", c.options}});
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, c.refusal);
    }
}

// A default-constructed request allows one file, so multiple must be set to get an array. An empty
// path list means cancelled and gives null either way. A single answer is a string, while a
// multiple answer is an array even with one element. Paths are made absolute against the current
// directory and normalised lexically, so "/tmp/./x/../a.txt" becomes "/tmp/a.txt".
TEST(DialogRequests, AnswersAreAbsolutePathsOrNull) {
    FileDialogRequest single;
    FileDialogRequest multiple;
    multiple.multiple = true;
    EXPECT_EQ(fileDialogAnswer(single, {}), nullptr);
    EXPECT_EQ(fileDialogAnswer(multiple, {}), nullptr) << "cancelled, even where several were allowed";
    EXPECT_EQ(fileDialogAnswer(single, {"/tmp/a.txt"}), "/tmp/a.txt");
    EXPECT_EQ(fileDialogAnswer(single, {"/tmp/./x/../a.txt"}), "/tmp/a.txt");
    EXPECT_EQ(fileDialogAnswer(multiple, {"/tmp/a", "/tmp/b"}), (json{"/tmp/a", "/tmp/b"}));
    EXPECT_EQ(fileDialogAnswer(multiple, {"/tmp/a"}), (json{"/tmp/a"})) << "an array, even of one";
    json const relative = fileDialogAnswer(single, {"rel/a.txt"});
    EXPECT_EQ(relative, (std::filesystem::current_path() / "rel/a.txt").string());
}

} // namespace
} // namespace host::modules
