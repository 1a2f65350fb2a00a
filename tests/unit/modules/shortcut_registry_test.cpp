/*
 * Tests ShortcutRegistry directly, with FakeGrabber in place of the system key grab. The fixture's
 * `call` looks up the operation name the way the router would, hands the message to `handle`, and
 * requires exactly one reply script before `handle` returns. `pressed` is then driven by hand to
 * check which window and handler receive a delivery. The tests cover refusals of taken or
 * ill-formed shortcuts, the all-or-nothing rule of registerAll, unregistering, letting grabs go
 * when the registry ends, and dropping the shortcuts of windows that are gone.
 */
#include "host/modules/shortcut_registry.h"

#include "host/modules/operation_table.h"
#include "tests/unit/modules/reply_reader.h"
#include "tests/unit/support/recording_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host::modules {
namespace {

using host::testing::readDelivery;
using host::testing::readReply;
using host::testing::RecordingWindow;
using nlohmann::json;

// Grabs in a set of its own; keys listed in `heldElsewhere` belong to another program.
class FakeGrabber final : public KeyGrabber {
  public:
    // Keys are compared by canonical text, so different spellings of the same keys are one entry.
    // `heldElsewhere` is checked before `missingKeys`, so a key in both sets is reported as
    // Refused.
    Result<void> grab(Accelerator const& accelerator) override {
        std::string const text = accelerator.canonicalText();
        if (heldElsewhere.count(text))
            return makeError(ErrorKind::Refused, "held by another program");
        if (missingKeys.count(accelerator.key))
            return makeError(ErrorKind::InvalidInput, "no key " + accelerator.key);
        grabbed.insert(text);
        return {};
    }
    // Erasing a text that was never grabbed does nothing.
    void ungrab(Accelerator const& accelerator) override { grabbed.erase(accelerator.canonicalText()); }

    std::set<std::string> grabbed;
    std::set<std::string> heldElsewhere;
    std::set<std::string> missingKeys;
};

struct Settled {
    bool resolved;
    json value;
};

class ShortcutRegistryTest : public ::testing::Test {
  protected:
    // The message is taken by value, so `message["cmd"]` reads it without changing the caller's
    // copy. A message without a string "cmd" would make `get` throw.
    Settled call(json message, std::shared_ptr<RecordingWindow> const& from = nullptr) {
        auto const window = from ? from : main;
        std::size_t const before = window->scripts.size();
        // The router reads the name before the module sees the call (an unknown one is its refusal).
        auto const operation =
            findOperation<GlobalShortcutOperation>(kGlobalShortcutOperations, message["cmd"].get<std::string>());
        // An unknown operation name is a mistake in the test itself, reported as a failure and
        // returned unresolved.
        if (!operation) {
            ADD_FAILURE() << "not an operation of the module: " << message["cmd"];
            return Settled{false, json()};
        }
        // The call's own arguments are an empty object because the module reads the message passed
        // beside it. Ids 1 and 2 are the success and failure callbacks, and `call` checks for 1.
        registry->handle(bridge::InvokeCall{window, "host", json::object(), 1, 2},
                         GlobalShortcutMessage{*operation, message});
        EXPECT_EQ(window->scripts.size(), before + 1) << "one reply, before handle returns";
        auto const reply = readReply(window->scripts.back());
        EXPECT_TRUE(reply);
        return Settled{reply && reply->id == 1, reply ? reply->value : json()};
    }

    // Only the window's last script is read, so this must be called right after the press that
    // should have delivered.
    static json deliveryIn(RecordingWindow const& window) {
        auto const delivery = readDelivery(window.scripts.back());
        return delivery ? *delivery : json();
    }

    FakeGrabber grabber;
    // The grabber is declared before the registry, so it is built first and destroyed last, and
    // the registry still reaches it when it lets its grabs go at its end.
    std::unique_ptr<ShortcutRegistry> registry = std::make_unique<ShortcutRegistry>(grabber);
    std::shared_ptr<RecordingWindow> main = std::make_shared<RecordingWindow>("main");
};

TEST_F(ShortcutRegistryTest, APressReachesTheRegisteringHandler) {
    auto const second = std::make_shared<RecordingWindow>("second");
    EXPECT_TRUE(call({{"cmd", "register"}, {"shortcut", "CommandOrControl+Shift+K"}, {"handler", 77}}).resolved);
    EXPECT_TRUE(call({{"cmd", "register"}, {"shortcut", "Alt+F4"}, {"handler", 78}}, second).resolved);
    // "CommandOrControl+Shift+K" is grabbed under the canonical text "Control+Shift+K", so the
    // press of "Ctrl+Shift+K" below matches it.
    EXPECT_EQ(grabber.grabbed, (std::set<std::string>{"Control+Shift+K", "Alt+F4"}));

    EXPECT_TRUE(registry->pressed(*parseAccelerator("Ctrl+Shift+K")));
    // The payload is the shortcut text as it was registered, not the spelling that was pressed.
    EXPECT_EQ(deliveryIn(*main), (json{{"event", "host://global-shortcut"},
                                       {"windowLabel", "main"},
                                       {"payload", "CommandOrControl+Shift+K"},
                                       {"id", 0},
                                       {"handler", 77}}));
    std::size_t const mainScripts = main->scripts.size();
    EXPECT_TRUE(registry->pressed(*parseAccelerator("Alt+F4")));
    EXPECT_EQ(deliveryIn(*second)["handler"], 78);
    EXPECT_EQ(deliveryIn(*second)["windowLabel"], "second");
    // The delivery goes only to the window that registered the shortcut.
    EXPECT_EQ(main->scripts.size(), mainScripts) << "only the registering window hears its shortcut";

    // `pressed` returns false when no registration holds the keys.
    EXPECT_FALSE(registry->pressed(*parseAccelerator("Ctrl+K"))) << "keys nobody registered";
}

TEST_F(ShortcutRegistryTest, TakenShortcutsAreRefused) {
    // The grabber refuses this text, which stands for keys held by another program.
    grabber.heldElsewhere.insert("Control+Alt+Delete");
    ASSERT_TRUE(call({{"cmd", "register"}, {"shortcut", "Ctrl+Shift+K"}, {"handler", 1}}).resolved);
    struct Case {
        char const* name;
        char const* shortcut;
        char const* refusal;
    };
    Case const cases[] = {
        {"the same text again", "Ctrl+Shift+K", "shortcut `Ctrl+Shift+K` is already taken"},
        {"another spelling of the same keys", "shift+CommandOrControl+k",
         "shortcut `shift+CommandOrControl+k` is already taken"},
        {"keys another program holds", "Ctrl+Alt+Delete", "shortcut `Ctrl+Alt+Delete` is already taken"},
        {"an accelerator that does not read", "Ctrl+Nope", "invalid shortcut `Ctrl+Nope`: unknown key `Nope`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Settled const settled = call({{"cmd", "register"}, {"shortcut", c.shortcut}, {"handler", 2}});
        EXPECT_FALSE(settled.resolved);
        EXPECT_EQ(settled.value, c.refusal);
    }
    // None of the refused registrations left a grab behind.
    EXPECT_EQ(grabber.grabbed, (std::set<std::string>{"Control+Shift+K"}));
    // The first registration still delivers to its own handler.
    ASSERT_TRUE(registry->pressed(*parseAccelerator("Ctrl+Shift+K")));
    EXPECT_EQ(deliveryIn(*main)["handler"], 1);
}

TEST_F(ShortcutRegistryTest, RegisterAllHoldsAllOrNone) {
    // The grabber reports InvalidInput for F13, which comes back in the "invalid shortcut" form
    // rather than as "already taken".
    grabber.missingKeys.insert("F13");
    Settled const failed =
        call({{"cmd", "registerAll"}, {"shortcuts", {"Ctrl+1", "Ctrl+2", "F13", "Ctrl+3"}}, {"handler", 5}});
    EXPECT_FALSE(failed.resolved);
    EXPECT_EQ(failed.value, "invalid shortcut `F13`: no key F13") << "the grabber's reason for keys that are not taken";
    // Ctrl+1 and Ctrl+2 were grabbed before F13 failed, and both are released again.
    EXPECT_TRUE(grabber.grabbed.empty()) << "the shortcuts registered before the failure are let go";
    EXPECT_EQ(call({{"cmd", "isRegistered"}, {"shortcut", "Ctrl+1"}}).value, false);

    // A list that names the same keys twice is refused at the second spelling, and nothing from it
    // stays grabbed.
    Settled const duplicate = call({{"cmd", "registerAll"}, {"shortcuts", {"Ctrl+1", "ctrl+1"}}, {"handler", 5}});
    EXPECT_EQ(duplicate.value, "shortcut `ctrl+1` is already taken");
    EXPECT_TRUE(grabber.grabbed.empty());

    EXPECT_TRUE(call({{"cmd", "registerAll"}, {"shortcuts", {"Ctrl+1", "Ctrl+2"}}, {"handler", 5}}).resolved);
    EXPECT_EQ(call({{"cmd", "isRegistered"}, {"shortcut", "CmdOrCtrl+2"}}).value, true);
    // An empty list registers nothing and still resolves.
    EXPECT_TRUE(call({{"cmd", "registerAll"}, {"shortcuts", json::array()}, {"handler", 5}}).resolved);
}

TEST_F(ShortcutRegistryTest, UnregisteringLetsTheKeysGo) {
    ASSERT_TRUE(call({{"cmd", "registerAll"}, {"shortcuts", {"Ctrl+1", "Ctrl+2", "Ctrl+3"}}, {"handler", 5}}).resolved);
    // Unregistering matches by keys, so "control+2" removes the shortcut registered as "Ctrl+2".
    EXPECT_TRUE(call({{"cmd", "unregister"}, {"shortcut", "control+2"}}).resolved);
    EXPECT_EQ(grabber.grabbed, (std::set<std::string>{"Control+1", "Control+3"}));
    EXPECT_EQ(call({{"cmd", "isRegistered"}, {"shortcut", "Ctrl+2"}}).value, false);
    EXPECT_FALSE(registry->pressed(*parseAccelerator("Ctrl+2")));
    // Unregistering a shortcut that was never registered still resolves.
    EXPECT_TRUE(call({{"cmd", "unregister"}, {"shortcut", "Ctrl+9"}}).resolved) << "a shortcut never registered";
    EXPECT_TRUE(call({{"cmd", "unregisterAll"}}).resolved);
    EXPECT_TRUE(grabber.grabbed.empty());
    // Free again for anyone.
    EXPECT_TRUE(call({{"cmd", "register"}, {"shortcut", "Ctrl+2"}, {"handler", 6}}).resolved);

    // Destroying the registry releases the Ctrl+2 grab taken just above.
    registry.reset();
    EXPECT_TRUE(grabber.grabbed.empty()) << "the registry lets its grabs go when it ends";
}

TEST_F(ShortcutRegistryTest, AShortcutOfAClosedWindowIsLetGoOnItsNextPress) {
    auto second = std::make_shared<RecordingWindow>("second");
    ASSERT_TRUE(call({{"cmd", "register"}, {"shortcut", "Ctrl+Q"}, {"handler", 9}}, second).resolved);
    // This drops the test's pointer to the window while the shortcut is still registered to it.
    second.reset();
    // The press finds the window gone, delivers nothing, and releases both the grab and the
    // registration.
    EXPECT_FALSE(registry->pressed(*parseAccelerator("Ctrl+Q")));
    EXPECT_TRUE(grabber.grabbed.empty());
    EXPECT_EQ(call({{"cmd", "isRegistered"}, {"shortcut", "Ctrl+Q"}}).value, false);
}

TEST_F(ShortcutRegistryTest, IllFormedFieldsAreRefusedWithTheDecodersTexts) {
    struct Case {
        char const* name;
        json message;
        char const* refusal;
    };
    // Each refusal is the decoder's text for the field. A negative handler is refused because
    // handlers must be unsigned, and "Ctrl+" is refused even for `isRegistered`.
    Case const cases[] = {
        {"register without a handler", {{"cmd", "register"}, {"shortcut", "Ctrl+K"}}, "missing field `handler`"},
        {"register without a shortcut", {{"cmd", "register"}, {"handler", 1}}, "missing field `shortcut`"},
        {"a shortcut that is a number",
         {{"cmd", "register"}, {"shortcut", 5}, {"handler", 1}},
         "invalid type for field `shortcut`: expected a string, found a number"},
        {"shortcuts that is a string",
         {{"cmd", "registerAll"}, {"shortcuts", "Ctrl+K"}, {"handler", 1}},
         "invalid type for field `shortcuts`: expected an array of strings, found a string"},
        {"shortcuts holding a number",
         {{"cmd", "registerAll"}, {"shortcuts", {"Ctrl+K", 3}}, {"handler", 1}},
         "invalid type for field `shortcuts`: expected an array of strings, found a number"},
        {"a negative handler",
         {{"cmd", "register"}, {"shortcut", "Ctrl+K"}, {"handler", -1}},
         "invalid value for field `handler`: expected an unsigned integer"},
        {"isRegistered of a text that does not read",
         {{"cmd", "isRegistered"}, {"shortcut", "Ctrl+"}},
         "invalid shortcut `Ctrl+`: expected modifiers and one key joined with `+`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Settled const settled = call(c.message);
        EXPECT_FALSE(settled.resolved);
        EXPECT_EQ(settled.value, c.refusal);
    }
    EXPECT_TRUE(grabber.grabbed.empty());
}

} // namespace
} // namespace host::modules
