// Driving the driver page through files.
#include "tests/e2e/support/page_driver.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace host::testing {

std::unique_ptr<PageDriver> PageDriver::start(std::map<std::string, std::string> environment) {
    std::unique_ptr<PageDriver> driver(new PageDriver());
    std::filesystem::path const root = driver->m_folder.path();
    driver->m_home = root / "home";
    std::filesystem::create_directories(driver->m_home / "driver");
    std::filesystem::create_directories(root / "runtime");
    // Owner-only permissions (0700) on the runtime folder, the mode XDG_RUNTIME_DIR is expected to
    // have.
    chmod((root / "runtime").c_str(), 0700);
    std::map<std::string, std::string> variables = {
        {"HOME", driver->m_home.string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        // No session bus unless a test gives one: the host never starts one of its own.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "runtime" / "no-bus").string()},
        // The file chooser keeps its settings; without a bus they stay in memory.
        {"GSETTINGS_BACKEND", "memory"},
    };
    // Caller entries are applied last, so they win: passing a real bus address for
    // DBUS_SESSION_BUS_ADDRESS, for example, replaces the one that points at no socket.
    for (auto const& [name, value] : environment)
        variables[name] = value;
    driver->m_host = HostProcess::start(HOST_TEST_HOST_EXECUTABLE, {"host-page", "native_driver.html"}, variables);
    // A host that starts but whose page never reports "ready" within the default patience also
    // counts as failure; returning null destroys the driver, and with it the host and the folder.
    if (!driver->m_host || !driver->waitForEvent("ready"))
        return nullptr;
    return driver;
}

int PageDriver::send(std::string const& script, std::string const& label) {
    // Ids start at 1 and grow by one per send, so each answer record can be matched to exactly one
    // command.
    int const id = m_nextId++;
    // Commands accumulate: each write holds every command sent so far, so the third send writes
    // ids 1, 2 and 3.
    m_commands.push_back({{"id", id}, {"window", label}, {"script", script}});
    // Replaced whole, so that the page never reads half a file.
    std::filesystem::path const commands = m_home / "driver" / "commands.json";
    std::filesystem::path const written = m_home / "driver" / "commands.json.new";
    // The temporary stream is flushed and closed at the end of this statement, before the rename
    // below reads the file.
    std::ofstream(written) << m_commands.dump();
    // A rename within one folder replaces commands.json in a single step.
    std::filesystem::rename(written, commands);
    return id;
}

std::vector<nlohmann::json> PageDriver::records() {
    std::vector<nlohmann::json> found;
    // A results file that does not exist yet yields an empty list, since the stream simply reads
    // nothing.
    std::ifstream file(m_home / "driver" / "results.jsonl");
    for (std::string line; std::getline(file, line);) {
        // The parse does not throw: a line the page has only partly written, or any malformed
        // line, comes back discarded and is skipped.
        auto record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_discarded())
            found.push_back(std::move(record));
    }
    return found;
}

// Every poll rereads the whole results file, so an answer written before this call is found too.
std::optional<PageAnswer> PageDriver::answer(int id, std::chrono::milliseconds patience) {
    std::optional<PageAnswer> found;
    HostProcess::waitUntil(
        [&] {
            for (auto const& record : records()) {
                // Records carrying "id" are answers, while events() reads those carrying "event";
                // if an id appears twice, the later record is kept.
                if (record.contains("id") && record["id"] == id)
                    found = PageAnswer{record["ok"].get<bool>(), record["value"]};
            }
            return found.has_value();
        },
        patience);
    // Empty when the patience runs out before a matching record appears.
    return found;
}

std::optional<PageAnswer> PageDriver::run(std::string const& script, std::string const& label) {
    return answer(send(script, label));
}

std::vector<nlohmann::json> PageDriver::events(std::string const& name) {
    std::vector<nlohmann::json> found;
    // Values come back in file order, so the newest report of a name is the last element.
    for (auto const& record : records()) {
        if (record.contains("event") && record["event"] == name)
            found.push_back(record["value"]);
    }
    return found;
}

std::optional<nlohmann::json> PageDriver::waitForEvent(std::string const& name,
                                                       std::function<bool(nlohmann::json const&)> const& wanted,
                                                       std::chrono::milliseconds patience) {
    std::optional<nlohmann::json> found;
    HostProcess::waitUntil(
        [&] {
            for (auto const& value : events(name)) {
                // A null `wanted` accepts any value. The first passing value in file order is
                // returned, even one reported before this wait began.
                if (!wanted || wanted(value)) {
                    found = value;
                    return true;
                }
            }
            return false;
        },
        patience);
    return found;
}

} // namespace host::testing
