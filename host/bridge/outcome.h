// What settles a page call: resolved with a JSON value or rejected with one.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace host::bridge {

struct Outcome {
    enum class Kind { Resolved, Rejected };
    Kind kind;
    nlohmann::json value;

    static Outcome resolved(nlohmann::json value) { return Outcome{Kind::Resolved, std::move(value)}; }
    static Outcome rejected(nlohmann::json value) { return Outcome{Kind::Rejected, std::move(value)}; }
    // A rejection with a text, as every refusal of the bridge, the dispatcher and the modules reaches the page.
    static Outcome rejected(std::string text) { return Outcome{Kind::Rejected, nlohmann::json(std::move(text))}; }
};

} // namespace host::bridge
