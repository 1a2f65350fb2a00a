/*
 * Checks the compiled-in SecuritySettings: no content policy, no remote bridge origins, the
 * prototype left unfrozen, the brownfield bridge pattern, and the file, asset, http and shell
 * scopes.
 */
#include "host/config/security_settings.h"

#include "host/config/host_configuration.h"

#include <gtest/gtest.h>

namespace host::config {
namespace {

TEST(SecuritySettings, HoldTheCompiledInValues) {
    SecuritySettings const settings = makeHostConfiguration().security;
    SecuritySection const& section = settings.section;
    EXPECT_FALSE(section.contentPolicy);
    EXPECT_FALSE(section.developmentContentPolicy);
    // The exemption is a variant that may hold a bool; here it holds false.
    ASSERT_TRUE(std::holds_alternative<bool>(section.policyRewriteExemption));
    EXPECT_FALSE(std::get<bool>(section.policyRewriteExemption));
    EXPECT_TRUE(section.remoteBridgeOrigins.empty());
    EXPECT_FALSE(section.freezePrototype);
    EXPECT_FALSE(section.plainHttpScheme);
    EXPECT_EQ(settings.pattern, BridgePattern::Brownfield);
    EXPECT_EQ(kBrownfieldPatternName, "brownfield");

    // File-system access is allowed under four base directories with nothing forbidden, while
    // assets allow every path.
    EXPECT_EQ(settings.scopes.fileSystem.allowed,
              (std::vector<std::string>{"$HOME/**", "$APPDATA/**", "$DOCUMENT/**", "$DOWNLOAD/**"}));
    EXPECT_TRUE(settings.scopes.fileSystem.forbidden.empty());
    EXPECT_EQ(settings.scopes.asset.allowed, (std::vector<std::string>{"**"}));
    EXPECT_TRUE(settings.scopes.asset.forbidden.empty());
    EXPECT_TRUE(settings.scopes.http.addresses.empty());
    EXPECT_TRUE(settings.scopes.shell.programs.empty());
}

} // namespace
} // namespace host::config
