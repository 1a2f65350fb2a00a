// Test support: a window that records the scripts evaluated in it and reports a settable address.
#pragma once

#include "host/platform_api/window.h"

#include <string>
#include <vector>

namespace host::testing {

class RecordingWindow final : public platform_api::Window {
public:
    explicit RecordingWindow(std::string label = "main", std::string url = "kelsor://localhost/")
        : m_label(std::move(label)), m_url(std::move(url)) {}

    std::string const& label() const override { return m_label; }
    std::string currentUrl() const override { return m_url; }
    void evaluateScript(std::string const& script) override { scripts.push_back(script); }

    void setUrl(std::string url) { m_url = std::move(url); }

    std::vector<std::string> scripts;

private:
    std::string m_label;
    std::string m_url;
};

} // namespace host::testing
