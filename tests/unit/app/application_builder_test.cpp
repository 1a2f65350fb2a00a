/*
 * Tests the application builder in four areas. Creating a builder draws its invoke key from the
 * random source exactly once. A failing source yields an error whose place is the builder's own
 * source file. Hooks set through the chained setters are the ones handed back later. With nothing
 * set, the default command handler rejects the call and the default startup script maker adds no
 * scripts.
 */
#include "host/app/application_builder.h"

#include "host/app/application_context.h"

#include "tests/unit/support/recording_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace host::app {
namespace {

// Counts every draw in `calls`, which is held by reference and must outlive the source. Each byte
// is filled with seed + index*37, cut to a byte: seed 1 gives 1, 38, 75, …; seed 2 gives 2, 39,
// 76, …. So builders made with different seeds get different keys.
platform_api::RandomSource countingSource(int& calls, std::uint8_t seed) {
    return [&calls, seed](std::span<std::uint8_t> bytes) -> Result<void> {
        ++calls;
        for (std::size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<std::uint8_t>(seed + index * 37);
        return {};
    };
}

// Has no windows, which is all the setup hook needs to be called once.
class NoWindows final : public platform_api::Application {
  public:
    platform_api::WindowHandle windowByLabel(std::string_view) const override { return nullptr; }
    std::vector<std::string> windowLabels() const override { return {}; }
};

TEST(ApplicationBuilder, MakesTheKeyFromOneDrawOfTheSource) {
    int calls = 0;
    auto first = ApplicationBuilder::create(countingSource(calls, 1));
    auto second = ApplicationBuilder::create(countingSource(calls, 2));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Each create draws from its source once, so two builders give two calls in all.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(first->invokeKey().text().size(), bridge::InvokeKey::kTextLength);
    EXPECT_NE(first->invokeKey().text(), second->invokeKey().text());
}

TEST(ApplicationBuilder, FailingSourceGivesNoBuilderAndAPlaceInTheBuilder) {
    auto builder = ApplicationBuilder::create(
        [](std::span<std::uint8_t>) -> Result<void> { return makeError(ErrorKind::System, "pool empty"); });
    ASSERT_FALSE(builder);
    EXPECT_EQ(builder.error().kind, ErrorKind::System);
    // The source's own text is kept, after a fixed prefix.
    EXPECT_EQ(builder.error().text, "failed to generate invoke key: pool empty");
    // The place is the builder's own file with a line and a column, not the build machine's path.
    std::string const site = builder.error().site;
    EXPECT_EQ(site.rfind("host/app/application_builder.cpp:", 0), 0u) << site;
    // `sizeof` on the literal counts its terminating NUL. The search therefore starts one past the
    // colon that follows the file name, and must find the colon between line and column.
    EXPECT_NE(site.find(':', sizeof "host/app/application_builder.cpp"), std::string::npos) << site;
}

TEST(ApplicationBuilder, ReplacedHooksAreTheOnesHandedOn) {
    int calls = 0;
    auto builder = ApplicationBuilder::create(countingSource(calls, 3));
    ASSERT_TRUE(builder);
    std::string handled;
    int hookCalls = 0;
    // `setInvokeHandler` returns the builder, so `setSetupHook` chains onto it.
    builder->setInvokeHandler([&handled](bridge::InvokeCall call, ApplicationContext const&) { handled = call.command; })
        .setSetupHook([&hookCalls](platform_api::Application&) -> Result<void> {
            ++hookCalls;
            return {};
        });

    // Calls the stored handler directly, with no window, to see which handler was kept.
    builder->invokeHandler()(bridge::InvokeCall{nullptr, "open_url", nlohmann::json::object(), 1, 2}, ApplicationContext{});
    EXPECT_EQ(handled, "open_url");

    NoWindows application;
    auto hook = builder->takeSetupHook();
    ASSERT_TRUE(hook);
    EXPECT_TRUE(hook(application));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(builder->takeSetupHook()) << "the start-up hook is handed over once";
}

TEST(ApplicationBuilder, DefaultCommandHandlerRejectsTheCall) {
    int calls = 0;
    auto builder = ApplicationBuilder::create(countingSource(calls, 4));
    ASSERT_TRUE(builder);
    auto window = std::make_shared<testing::RecordingWindow>();
    builder->invokeHandler()(bridge::InvokeCall{window, "anything", nlohmann::json::object(), 5, 6}, ApplicationContext{});
    ASSERT_EQ(window->scripts.size(), 1u);
    // The last number of the call names the page callback that is rejected: the call made with 6
    // is answered through `window["_6"]` with the handler's message.
    EXPECT_NE(window->scripts.front().find("window[\"_6\"](\"no command handler is installed\")"), std::string::npos);
}

TEST(ApplicationBuilder, DefaultBridgePiecesAddNothing) {
    int calls = 0;
    auto builder = ApplicationBuilder::create(countingSource(calls, 5));
    ASSERT_TRUE(builder);
    config::WindowSettings const window;
    std::vector<std::string> const labels{"main"};
    config::HostConfiguration const configuration;
    // With no maker set, the default gives an empty script list, even for a fully built
    // preparation.
    EXPECT_TRUE(
        builder->startupScriptMaker()(bridge::WindowPreparation{window, labels, builder->invokeKey(), configuration}).empty());
}

} // namespace
} // namespace host::app
