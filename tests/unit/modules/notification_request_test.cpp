/*
 * Checks how decodeNotification reads the options object of a notification message into a title,
 * body and icon, and which malformed messages it refuses with which text. Both tests are
 * table-driven, and SCOPED_TRACE tags each failure with the case's name.
 */
#include "host/modules/notification_request.h"

#include <gtest/gtest.h>

namespace host::modules {
namespace {

using nlohmann::json;

// Absent or null body and icon read as empty strings, and options other than title, body and icon
// are dropped. An absolute icon path is turned into a file address with a space, '#' and '%'
// percent-encoded, so "a b#%.png" becomes "a%20b%23%25.png".
TEST(NotificationRequest, ReadsTitleBodyAndIcon) {
    struct Case {
        char const* name;
        json options;
        char const* title;
        char const* body;
        char const* icon;
    };
    Case const cases[] = {
        {"title only", {{"title", "Blocked"}}, "Blocked", "", ""},
        {"body and an icon name",
         {{"title", "t"}, {"body", "b"}, {"icon", "dialog-warning"}},
         "t",
         "b",
         "dialog-warning"},
        {"an absolute icon path becomes a file address",
         {{"title", "t"}, {"icon", "/usr/share/icons/a b#%.png"}},
         "t",
         "",
         "file:///usr/share/icons/a%20b%23%25.png"},
        {"the page's other options are ignored", {{"title", "t"}, {"tag", 3}, {"silent", true}}, "t", "", ""},
        {"null fields are absent", {{"title", "t"}, {"body", nullptr}, {"icon", nullptr}}, "t", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is built around each case's options, so only the options vary between cases.
        auto const read = decodeNotification({{"cmd", "notification"}, {"options", c.options}});
        // ASSERT ends the case on failure and prints the refusal, so the field checks below never
        // read a value that was not decoded.
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(read->title, c.title);
        EXPECT_EQ(read->body, c.body);
        EXPECT_EQ(read->icon, c.icon);
    }
}

// Only the first case carries a cmd field; the expected texts are about options and its fields
// alone.
TEST(NotificationRequest, RefusesIllFormedOptions) {
    struct Case {
        char const* name;
        json message;
        char const* refusal;
    };
    Case const cases[] = {
        {"no options", {{"cmd", "notification"}}, "missing field `options`"},
        {"options that are a text",
         {{"options", "hi"}},
         "invalid type for field `options`: expected an object, found a string"},
        {"no title", {{"options", {{"body", "b"}}}}, "missing field `title`"},
        {"a title that is a number",
         {{"options", {{"title", 1}}}},
         "invalid type for field `title`: expected a string, found a number"},
        {"a body that is an object",
         {{"options", {{"title", "t"}, {"body", json::object()}}}},
         "invalid type for field `body`: expected a string, found an object"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is passed as written, unlike the first test, so a message without
        // options can be tried.
        auto const read = decodeNotification(c.message);
        // error() is read only after the read is known to have failed.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, c.refusal);
    }
}

} // namespace
} // namespace host::modules
