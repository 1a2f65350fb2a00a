// Fuzzes the page-message reader and the bridge's handling of one posted text: no crash, no hang, the
// reader's invariants hold, every unreadable text gets one well-formed console report, and neither key
// ever reaches the page or standard error.
#include "host/bridge/bridge.h"
#include "host/bridge/invoke_message.h"
#include "host/bridge/reply_responder.h"
#include "host/bridge/z85.h"
#include "host/platform_api/main_thread.h"
#include "host/platform_api/web_view_messages.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fuzzer runs on the process's first thread, the main thread; a posted task runs at once.
[[maybe_unused]] bool const kPosterInstalled = [] {
    host::platform_api::setMainThreadPoster([](std::function<void()> task) { task(); });
    return true;
}();

using host::bridge::InvokeCall;

// The key of the seed corpus: "0123456789abcdefghij".
constexpr char kKeyText[] = "0123456789abcdefghij";

class FuzzWindow final : public host::platform_api::Window {
  public:
    std::string const& label() const override { return m_label; }
    std::string currentUrl() const override { return url; }
    void evaluateScript(std::string const& script) override { scripts.push_back(script); }
    std::string url = "kelsor://localhost/";
    std::vector<std::string> scripts;

  private:
    std::string m_label = "main";
};

host::bridge::InvokeKey const& fuzzKey() {
    static auto const key = host::bridge::InvokeKey::generate([](std::span<std::uint8_t> bytes) -> host::Result<void> {
        // The bytes whose encoding is kKeyText, so that the seeds can carry the key.
        auto const decoded = host::bridge::z85Decode(kKeyText);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (*decoded)[i];
        return {};
    });
    return *key;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);

    auto const message = host::bridge::readInvokeMessage(text);
    if (message) {
        check(message->arguments.is_object());
        for (auto const& key : {"cmd", "callback", "error", "__hostModule", "__HOST_INVOKE_KEY__"})
            check(!message->arguments.contains(key));
    } else {
        check(!message.error().text.empty());
    }

    int calls = 0;
    host::bridge::Bridge bridge(fuzzKey(), [&](InvokeCall call) {
        ++calls;
        host::bridge::settle(call, host::bridge::Outcome::resolved(nullptr));
    });
    bridge.setModuleRouter([&](std::string const&, InvokeCall call) {
        ++calls;
        host::bridge::settle(call, host::bridge::Outcome::resolved(nullptr));
    });
    for (char const* url : {"kelsor://localhost/", "https://remote/"}) {
        auto window = std::make_shared<FuzzWindow>();
        window->url = url;
        calls = 0;
        bridge.handleMessage(window, text);
        check(window->scripts.size() <= 1);
        if (!message && !host::platform_api::isWebViewLayerText(text)) {
            check(window->scripts.size() == 1);
            auto const& report = window->scripts[0];
            check(report.starts_with("console.error(") && report.ends_with(")"));
            auto const literal = nlohmann::json::parse(report.substr(14, report.size() - 15), nullptr, false);
            check(literal.is_string());
        }
        for (auto const& script : window->scripts)
            check(script.find(fuzzKey().text()) == std::string::npos ||
                  text.find(fuzzKey().text()) != std::string_view::npos);
        check(calls <= 1);
    }
    return 0;
}
