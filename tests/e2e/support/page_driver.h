// Test support: the real host (bridge, modules, commands) with a driver page in window "main" that runs
// the scripts the test sends and reports answers and events back, through the host's own Fs module and
// files under the host's home folder. Every wait polls with a time limit.
#pragma once

#include "tests/e2e/support/host_process.h"
#include "tests/e2e/support/temporary_folder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::testing {

struct PageAnswer {
    bool ok = false; // resolved, rather than thrown or rejected
    nlohmann::json value;
};

class PageDriver {
public:
    // Starts the test host on tests/fixtures/e2e/native_driver.html with a fresh home, data, cache and
    // runtime folder; `environment` adds to or replaces those variables. Waits until the page is ready.
    // Returns null when the host does not start or the page never reports.
    static std::unique_ptr<PageDriver> start(std::map<std::string, std::string> environment = {});

    // Sends `script` (the body of an async function) to the page of window `label`; returns its id.
    int send(std::string const& script, std::string const& label = "main");
    // Waits for the answer of the script `id`.
    std::optional<PageAnswer> answer(int id, std::chrono::milliseconds patience = kPatience);
    // send, then answer.
    std::optional<PageAnswer> run(std::string const& script, std::string const& label = "main");

    // Waits for an event the page reported with window.report(name, value) whose value satisfies
    // `wanted`; returns the value.
    std::optional<nlohmann::json> waitForEvent(std::string const& name,
                                               std::function<bool(nlohmann::json const&)> const& wanted = nullptr,
                                               std::chrono::milliseconds patience = kPatience);
    // Every event of that name reported so far.
    std::vector<nlohmann::json> events(std::string const& name);

    HostProcess& host() { return *m_host; }
    std::filesystem::path const& home() const { return m_home; }

private:
    PageDriver() = default;
    // The records of results.jsonl, read again.
    std::vector<nlohmann::json> records();

    TemporaryFolder m_folder;
    std::filesystem::path m_home;
    std::unique_ptr<HostProcess> m_host;
    nlohmann::json m_commands = nlohmann::json::array();
    int m_nextId = 1;
};

} // namespace host::testing
