// Test support: a system opener that records the addresses it is handed and answers with a settable
// failure. It stands in for the system only in unit tests; the end-to-end tests use GIO with a real handler.
#pragma once

#include "host/platform_api/system_opener.h"

#include <optional>
#include <string>
#include <vector>

namespace host::testing {

class RecordingOpener final : public platform_api::SystemOpener {
public:
    std::string const& operationName() const override { return m_name; }
    Result<void> open(std::string const& address) override {
        opened.push_back(address);
        if (failure)
            return makeError(ErrorKind::System, *failure);
        return {};
    }
    std::vector<std::string> opened;
    std::optional<std::string> failure;

private:
    std::string m_name = "recording_open";
};

} // namespace host::testing
