/*
 * Tests of the event hub through the router fixture's "Event" module: listeners registered per
 * window, emits that reach them, removal, host-side emits aimed at one window, and the rules for
 * event names and window labels. Every delivery is a script run in the receiving window.
 * deliveriesIn reads the delivery objects back out of the scripts a RecordingWindow collected. The
 * fixture adds a second window beside its own. listen sends a listen message and returns the
 * listener id carried by the answer.
 */
#include "host/modules/event_hub.h"

#include "host/modules/event_delivery.h"
#include "tests/unit/modules/router_fixture.h"

#include <gtest/gtest.h>

namespace host::modules {
namespace {

using host::testing::Answer;
using host::testing::readDelivery;
using host::testing::RecordingWindow;
using nlohmann::json;

// Scripts that readDelivery does not take as a delivery are skipped, so the counts below count
// deliveries only.
std::vector<json> deliveriesIn(RecordingWindow const& window) {
    std::vector<json> found;
    for (std::string const& script : window.scripts) {
        if (auto delivery = readDelivery(script))
            found.push_back(*delivery);
    }
    return found;
}

// The script is one call to a page function with a single JSON object, whose keys come out in
// sorted order. The quotes and closing script tag in the payload are JSON-escaped. The handler
// 4294967295, the largest 32-bit unsigned value, comes through unchanged.
TEST(EventDeliveryScript, IsOneCallWithAJsonObject) {
    std::string const script = makeEventDeliveryScript(
        EventDelivery{"host://file-drop", "main", json::array({"/tmp/a \"b\"</script>"}), 7, 4294967295u});
    EXPECT_EQ(script, "window.__HOST_DELIVER_EVENT__({\"event\":\"host://file-drop\",\"handler\":4294967295,\"id\":7,"
                      "\"payload\":[\"/tmp/a \\\"b\\\"</script>\"],\"windowLabel\":\"main\"})");
    // A missing window label and a null payload both appear as JSON null.
    json const read = *readDelivery(makeEventDeliveryScript(EventDelivery{"x", std::nullopt, nullptr, 1, 2}));
    EXPECT_TRUE(read["windowLabel"].is_null());
    EXPECT_TRUE(read["payload"].is_null());
    // Ill-formed UTF-8 (a file name, say) never makes the writer fail.
    EXPECT_NO_THROW(makeEventDeliveryScript(EventDelivery{"x", "main", "/tmp/\xFF", 1, 2}));
}

class EventModule : public host::testing::RouterFixture {
  protected:
    void SetUp() override {
        RouterFixture::SetUp();
        second = std::make_shared<RecordingWindow>("second");
    }
    // A target label, when given, becomes windowLabel. The listener then hears emits without a
    // label and emits for that label, but not emits for another label.
    std::uint64_t listen(std::shared_ptr<RecordingWindow> const& from, std::string const& event, std::uint64_t handler,
                         std::optional<std::string> target = std::nullopt) {
        json message = {{"cmd", "listen"}, {"event", event}, {"handler", handler}};
        if (target)
            message["windowLabel"] = *target;
        Answer const answer = call("Event", message, from);
        EXPECT_TRUE(answer.resolved) << answer.value;
        // The answer's value is the listener id, which later serves as eventId for unlisten and
        // comes back as id in each delivery.
        return answer.value.get<std::uint64_t>();
    }
    std::shared_ptr<RecordingWindow> second;
};

// An emit with no label reaches every listener of the event in any window, the one targeted at
// "second" included. It skips the listener of the other event. Within a window, deliveries follow
// registration order.
TEST_F(EventModule, EmitReachesTheListenersThatHearIt) {
    std::uint64_t const mainAll = listen(window, "ping", 100);
    std::uint64_t const secondAll = listen(second, "ping", 200);
    std::uint64_t const secondForSecond = listen(second, "ping", 201, "second");
    listen(second, "other", 202);
    // Ids differ across windows and are not zero.
    EXPECT_NE(mainAll, secondAll);
    EXPECT_NE(mainAll, 0u);

    Answer const emitted = call("Event", {{"cmd", "emit"}, {"event", "ping"}, {"payload", {{"n", 1}}}});
    EXPECT_TRUE(emitted.resolved);
    std::vector<json> const mainSeen = deliveriesIn(*window);
    ASSERT_EQ(mainSeen.size(), 1u);
    EXPECT_EQ(
        mainSeen[0],
        (json{
            {"event", "ping"}, {"windowLabel", nullptr}, {"payload", {{"n", 1}}}, {"id", mainAll}, {"handler", 100}}));
    std::vector<json> const secondSeen = deliveriesIn(*second);
    ASSERT_EQ(secondSeen.size(), 2u);
    EXPECT_EQ(secondSeen[0]["id"], secondAll);
    EXPECT_EQ(secondSeen[1]["id"], secondForSecond);

    // For "main": the listener that targets "second" does not hear it.
    window->scripts.clear();
    second->scripts.clear();
    call("Event", {{"cmd", "emit"}, {"event", "ping"}, {"windowLabel", "main"}});
    EXPECT_EQ(deliveriesIn(*window).size(), 1u);
    ASSERT_EQ(deliveriesIn(*second).size(), 1u);
    EXPECT_EQ(deliveriesIn(*second)[0]["handler"], 200);
    EXPECT_EQ(deliveriesIn(*second)[0]["windowLabel"], "main");
    EXPECT_TRUE(deliveriesIn(*second)[0]["payload"].is_null());
}

// unlisten resolves even when nothing matched, so only the listener count shows whether anything
// was removed. A removal needs the calling window, the event name and the id to all match.
TEST_F(EventModule, UnlistenRemovesOnlyThatWindowsListener) {
    std::uint64_t const id = listen(window, "ping", 100);
    listen(second, "ping", 200);
    // Another window cannot remove it, nor can the wrong event name.
    EXPECT_TRUE(call("Event", {{"cmd", "unlisten"}, {"event", "ping"}, {"eventId", id}}, second).resolved);
    EXPECT_TRUE(call("Event", {{"cmd", "unlisten"}, {"event", "pong"}, {"eventId", id}}).resolved);
    EXPECT_EQ(router->events().listenerCount(), 2u);
    EXPECT_TRUE(call("Event", {{"cmd", "unlisten"}, {"event", "ping"}, {"eventId", id}}).resolved);
    EXPECT_EQ(router->events().listenerCount(), 1u);
    window->scripts.clear();
    call("Event", {{"cmd", "emit"}, {"event", "ping"}});
    EXPECT_TRUE(deliveriesIn(*window).empty());
    EXPECT_EQ(deliveriesIn(*second).size(), 1u);
}

// emitToWindow returns the number of deliveries, 1 here. The window's listener targeted at
// "second" does not match the label "main", and second's listener belongs to another window.
TEST_F(EventModule, HostEventsGoToOneWindowsListeners) {
    listen(window, "host://file-drop", 100);
    listen(window, "host://file-drop", 101, "second");
    listen(second, "host://file-drop", 200);
    EXPECT_EQ(router->events().emitToWindow(*window, "host://file-drop", json::array({"/home/ada/a.txt"})), 1u);
    std::vector<json> const seen = deliveriesIn(*window);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (json{{"event", "host://file-drop"},
                             {"windowLabel", "main"},
                             {"payload", {"/home/ada/a.txt"}},
                             {"id", seen[0]["id"]},
                             {"handler", 100}}));
    EXPECT_TRUE(deliveriesIn(*second).empty());

    // forgetWindow drops both of this window's listeners and leaves second's one. A later emit to
    // the forgotten window reaches no one.
    router->events().forgetWindow(*window);
    EXPECT_EQ(router->events().emitToWindow(*window, "host://file-drop", nullptr), 0u);
    EXPECT_EQ(router->events().listenerCount(), 1u);
}

// Once the last shared_ptr to the window is reset, its listener no longer counts and emit reaches
// only the other listener. So the hub does not keep a window alive through its listeners.
TEST_F(EventModule, ClosedWindowsLoseTheirListeners) {
    auto closing = std::make_shared<RecordingWindow>("closing");
    listen(closing, "ping", 1);
    listen(window, "ping", 2);
    closing.reset();
    EXPECT_EQ(router->events().emit("ping", std::nullopt, nullptr), 1u);
    EXPECT_EQ(router->events().listenerCount(), 1u);
}

// Names and labels may hold letters and digits, non-ASCII ones included, plus - / : _. The blank,
// dot, quote, line feed and emoji are refused. Malformed listen, unlisten and emit messages get
// the field refusals.
TEST_F(EventModule, NamesAndLabelsFollowTheCharacterRule) {
    struct Case {
        char const* name;
        json message;
        json refusal; // null: admitted
    };
    std::string const eventText = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    std::string const labelText = "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";
    Case const cases[] = {
        {"every allowed character", {{"cmd", "emit"}, {"event", "host://file-drop_2:x/y-z"}}, nullptr},
        {"Unicode letters and digits", {{"cmd", "emit"}, {"event", "ereignis-\u00FC\u0661"}}, nullptr},
        {"blank", {{"cmd", "emit"}, {"event", "a b"}}, eventText},
        {"dot", {{"cmd", "emit"}, {"event", "a.b"}}, eventText},
        {"quote", {{"cmd", "listen"}, {"event", "a\"b"}, {"handler", 1}}, eventText},
        {"line feed", {{"cmd", "unlisten"}, {"event", "a\nb"}, {"eventId", 1}}, eventText},
        {"emoji", {{"cmd", "emit"}, {"event", "\U0001F600"}}, eventText},
        {"label with a blank", {{"cmd", "emit"}, {"event", "ok"}, {"windowLabel", "a b"}}, labelText},
        {"label of a listener", {{"cmd", "listen"}, {"event", "ok"}, {"windowLabel", "a*"}, {"handler", 1}}, labelText},
        {"missing event", {{"cmd", "emit"}}, "missing field `event`"},
        {"missing handler", {{"cmd", "listen"}, {"event", "ok"}}, "missing field `handler`"},
        {"negative handler",
         {{"cmd", "listen"}, {"event", "ok"}, {"handler", -1}},
         "invalid value for field `handler`: expected an unsigned integer"},
        {"missing listener id", {{"cmd", "unlisten"}, {"event", "ok"}}, "missing field `eventId`"},
        {"unknown operation",
         {{"cmd", "once"}, {"event", "ok"}},
         "unknown operation `once`, expected one of `listen`, `unlisten`, `emit`"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Answer const answer = call("Event", c.message);
        // replies counts the answer scripts for the call: exactly one, whether the message was
        // admitted or refused.
        EXPECT_EQ(answer.replies, 1u);
        EXPECT_EQ(answer.resolved, c.refusal.is_null());
        if (!c.refusal.is_null()) {
            EXPECT_EQ(answer.value, c.refusal);
        }
    }
    // The admitted cases are both emits, and refused listens register nothing, so no listener
    // remains.
    EXPECT_EQ(router->events().listenerCount(), 0u);
}

} // namespace
} // namespace host::modules
