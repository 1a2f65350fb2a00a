// The failures that end the start: each comes to the entry as an Error that names its own place, and the
// entry's one diagnostic line is made from that error alone.
#include "host/app/application_builder.h"
#include "host/base/start_diagnostic.h"
#include "host/host_entry.h"
#include "host/security/scopes.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// "<file>:<line>:<column>" with both numbers present.
bool endsWithLineAndColumn(std::string const& site, std::string_view file) {
    if (site.rfind(file, 0) != 0 || site.size() <= file.size() || site[file.size()] != ':')
        return false;
    std::string_view rest = std::string_view(site).substr(file.size() + 1);
    auto const colon = rest.find(':');
    auto const digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return colon != std::string_view::npos && digits(rest.substr(0, colon)) && digits(rest.substr(colon + 1));
}

Error failedInvokeKey() {
    auto builder = app::ApplicationBuilder::create([](std::span<std::uint8_t>) -> Result<void> {
        return makeError(ErrorKind::System, "getrandom: Function not implemented (os error 38)");
    });
    return builder ? makeError(ErrorKind::System, "the builder was made") : builder.error();
}

// A scope entry that does not compile, as the scope set-up reports it (the run step adds its own words).
Error failedScopes() {
    config::ScopeSettings settings;
    settings.fileSystem.allowed = {"/data/[unclosed"};
    auto scopes = security::setUpScopes(settings, security::PathVariables{});
    return scopes ? makeError(ErrorKind::System, "the scopes were set up") : scopes.error();
}

TEST(StartFailure, EachFailureNamesItsPlaceAndMessage) {
    Error const hookFailure =
        atSite(makeError(ErrorKind::NotFound, std::string(kRequiredValueAbsent)), std::string(kSetupSite));
    struct Case {
        char const* name;
        Error failure;
        // The site exactly, or (when `siteFile` is set) a file followed by a line and a column.
        std::string site;
        std::string_view siteFile;
        std::string text;
    };
    Case const cases[] = {
        {"the invoke key names the builder's line and column", failedInvokeKey(), "",
         "host/app/application_builder.cpp",
         "failed to generate invoke key: getrandom: Function not implemented (os error 38)"},
        {"a required part of the context",
         requiredResultFailure(makeError(ErrorKind::InvalidInput, "the package record is empty")),
         "src\\main:40:14",
         {},
         "called a required result that was an error: the package record is empty"},
        {"a build error of the run step",
         runFailure(makeError(ErrorKind::System, "cannot open the display")),
         "src\\main:41:10",
         {},
         "error while running the application: cannot open the display"},
        {"a scope that does not compile is a build error of the run step, never a silent one",
         runFailure(failedScopes()),
         "src\\main:41:10",
         {},
         "error while running the application: " + failedScopes().text},
        {"the start-up hook's failure passes the run step unchanged",
         runFailure(hookFailure),
         "src\\main:31:49",
         {},
         "called a required value that was absent"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.siteFile.empty())
            EXPECT_EQ(c.failure.site, c.site);
        else
            EXPECT_TRUE(endsWithLineAndColumn(c.failure.site, c.siteFile)) << c.failure.site;
        EXPECT_EQ(c.failure.text, c.text);
        EXPECT_EQ(startDiagnosticLine(c.failure), "thread 'main' failed at " + c.failure.site + ": " + c.text);
    }
    // The errors below the entry name no place of their own: the entry gives them the run step's.
    EXPECT_TRUE(failedScopes().site.empty());
    EXPECT_NE(failedScopes().text.find("/data/[unclosed"), std::string::npos) << failedScopes().text;
    EXPECT_EQ(failedScopes().kind, ErrorKind::InvalidInput);
}

TEST(StartFailure, TheDiagnosticIsOneLineOnStandardError) {
    ::testing::internal::CaptureStderr();
    writeStartDiagnostic(
        runFailure(makeError(ErrorKind::Refused, "the event loop must be made on the process's first thread")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "thread 'main' failed at src\\main:41:10: error while running the application: the event loop must be "
              "made on the process's first thread\n");
}

} // namespace
} // namespace host
