/*
 * Tests the host's path scopes against a real temporary tree. ScopeCheck builds home, data and
 * outside folders with symbolic links, sets up the default scopes through setUpScopes and
 * PathVariables, and checks which paths the file-system and asset scopes admit. Free tests cover
 * set-up failures, a forbidden list that overrides an allowed one, and the rule against parent
 * components. ScopeGrowth starts from a PathScope with no entries and checks how grow and
 * growByDrop widen it for dropped paths.
 */
#include "host/security/path_scope.h"

#include "host/config/host_configuration.h"
#include "host/config/security_settings.h"
#include "host/security/scopes.h"
#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace host::security {
namespace {

namespace fs = std::filesystem;
using host::testing::ScratchFolder;

// A user whose data folder lies outside the home folder, with links that lead out of the scope.
class ScopeCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // If mkdtemp fails, root() stays empty and every path below would be relative to the
        // working folder, so the test stops here.
        ASSERT_FALSE(m_tree.root().empty());
        m_tree.file("home/notes.txt");
        m_tree.file("home/sub/inner.txt");
        m_tree.file("home/Documents/letter.txt");
        // The admitted data cases rely on this subfolder's name matching the identifier handed to
        // PathVariables at set-up.
        m_tree.file("data/one.quellmark.varnokel.kelsor/store.json");
        // This sibling only starts with the identifier, so a plain string-prefix comparison would
        // admit it; the cases expect it to be refused.
        m_tree.file("data/one.quellmark.varnokel.kelsor-evil/x.txt");
        m_tree.file("data/other/x.txt");
        m_tree.file("outside/secret.txt");
        // Link targets are absolute paths into the scratch tree: link-out leads to a whole folder
        // outside, file-link to one outside file, inner-link back into home, and dangling to
        // nothing.
        m_tree.link("home/link-out", m_tree / "outside");
        m_tree.link("home/file-link", m_tree / "outside/secret.txt");
        m_tree.link("home/inner-link", m_tree / "home/sub/inner.txt");
        m_tree.link("home/dangling", m_tree / "outside/not-there.txt");

        UserFolders folders;
        folders.home = m_tree / "home";
        folders.dataHome = m_tree / "data";
        folders.documents = m_tree / "home/Documents";
        // No Downloads folder: "$DOWNLOAD/**" is left out.
        auto scopes = setUpScopes(config::makeSecuritySettings().scopes,
                                  PathVariables::fromUserFolders(folders, config::kIdentifier));
        // On failure, the streamed error text shows why set-up refused the default settings.
        ASSERT_TRUE(scopes) << scopes.error().text;
        m_scopes = *scopes;
    }

    ScratchFolder m_tree;
    std::shared_ptr<Scopes> m_scopes;
};

// Each case pairs a path relative to the scratch root with the expected verdict. Paths that do not
// exist yet are judged by the folder they would be created in, and links by where they lead.
TEST_F(ScopeCheck, FileSystemScopeAdmitsExactlyTheConfiguredFolders) {
    struct Case {
        char const* name;
        std::string relative;
        bool admitted;
    };
    Case const cases[] = {
        {"file in home", "home/notes.txt", true},
        {"home folder itself", "home", true},
        {"file in a home subfolder", "home/sub/inner.txt", true},
        {"dot and doubled separators", "home/./sub//inner.txt", true},
        {"new file in home", "home/new.txt", true},
        {"new file in new folders in home", "home/a/b/c.txt", true},
        {"document under home", "home/Documents/letter.txt", true},
        {"file in the host's own data folder", "data/one.quellmark.varnokel.kelsor/store.json", true},
        {"the host's own data folder itself", "data/one.quellmark.varnokel.kelsor", true},
        {"new file in the host's own data folder", "data/one.quellmark.varnokel.kelsor/new/x", true},
        {"sibling folder in the data folder", "data/other/x.txt", false},
        {"sibling with the identifier as prefix", "data/one.quellmark.varnokel.kelsor-evil/x.txt", false},
        {"the data folder itself", "data", false},
        {"new file in the data folder", "data/new.txt", false},
        {"file outside", "outside/secret.txt", false},
        {"the scratch root", "", false},
        {"folder link leading outside", "home/link-out", false},
        {"existing file through a folder link", "home/link-out/secret.txt", false},
        {"new file below a folder link leading outside", "home/link-out/new.txt", false},
        {"new folders below a folder link leading outside", "home/link-out/a/b.txt", false},
        {"file link leading outside", "home/file-link", false},
        {"file link staying inside", "home/inner-link", true},
        {"dangling link", "home/dangling", false},
        {"parent component below a missing folder", "home/missing/../../outside/new.txt", false},
        {"parent component in an existing path stays canonical", "home/sub/../notes.txt", true},
        {"parent component leading out of an existing path", "home/sub/../../outside/secret.txt", false},
        {"path below a file", "home/notes.txt/below", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // m_tree / "" would add a trailing separator, so the empty case checks root() itself.
        fs::path const path = c.relative.empty() ? m_tree.root() : m_tree / c.relative;
        auto const checked = m_scopes->fileSystem.check(path);
        EXPECT_EQ(bool(checked), c.admitted);
        if (!checked) {
            EXPECT_EQ(checked.error().kind, ErrorKind::Refused);
            // The refusal names the path as given, never its canonical form.
            EXPECT_EQ(checked.error().text, "path not allowed on the configured scope: " + path.string());
        }
    }
}

TEST_F(ScopeCheck, RefusesEmptyAndNulPaths) {
    // An empty path is refused, and the message then ends right after the colon and space.
    EXPECT_EQ(m_scopes->fileSystem.check("").error().text, "path not allowed on the configured scope: ");
    // The explicit length keeps the NUL and the "/x" after it; built from the plain literal, the
    // string would stop at the NUL and name an admitted file.
    std::string const withNul = (m_tree / "home/notes.txt").string() + std::string("\0/x", 3);
    EXPECT_FALSE(m_scopes->fileSystem.check(withNul));
    // Both scopes refuse it, although the part before the NUL names an existing file in home.
    EXPECT_FALSE(m_scopes->asset.check(withNul));
}

// The asset scope admits existing files anywhere, even outside the configured folders and through
// a link leading outside; here only a link with no target is refused.
TEST_F(ScopeCheck, AssetScopeAdmitsEveryLocalFile) {
    for (std::string const relative : {"outside/secret.txt", "data/other/x.txt", "home/file-link", "home/notes.txt"}) {
        SCOPED_TRACE(relative);
        EXPECT_TRUE(m_scopes->asset.check(m_tree / relative));
    }
    // Expects /etc/hostname to exist on the machine running the tests.
    EXPECT_TRUE(m_scopes->asset.check("/etc/hostname"));
    EXPECT_FALSE(m_scopes->asset.check(m_tree / "home/dangling"));
}

TEST_F(ScopeCheck, HomeReachedThroughALinkStillAdmitsItsFiles) {
    m_tree.link("home-link", m_tree / "home");
    UserFolders folders;
    folders.home = m_tree / "home-link";
    folders.dataHome = m_tree / "data";
    auto scopes = setUpScopes(config::makeSecuritySettings().scopes,
                              PathVariables::fromUserFolders(folders, config::kIdentifier));
    ASSERT_TRUE(scopes);
    auto const patterns = (*scopes)->fileSystem.allowedPatterns();
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), (m_tree / "home").string() + "/**"), patterns.end());
    EXPECT_TRUE((*scopes)->fileSystem.check(m_tree / "home-link/notes.txt"));
    EXPECT_TRUE((*scopes)->fileSystem.check(m_tree / "home-link/new.txt"));
    EXPECT_FALSE((*scopes)->fileSystem.check(m_tree / "home-link/link-out/secret.txt"));
}

// The scratch path is escaped before it becomes a glob, so any pattern characters in the temporary
// folder's name stay literal. A path under private matches both lists and must be refused, whether
// or not it exists.
TEST_F(ScopeCheck, ForbiddenSetWinsOverAllowedSet) {
    m_tree.file("home/private/key.pem");
    std::string const home = GlobPattern::escape((m_tree / "home").string());
    auto scope = PathScope::create({home + "/**"}, {home + "/private/**"});
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->check(m_tree / "home/notes.txt"));
    EXPECT_FALSE(scope->check(m_tree / "home/private/key.pem"));
    EXPECT_FALSE(scope->check(m_tree / "home/private/new.pem"));
}

// The allowed entry's unclosed bracket fails to compile once $HOME is substituted; set-up must
// fail with InvalidInput and quote the substituted text.
TEST(ScopeSetUp, AnEntryThatDoesNotCompileStopsTheStart) {
    config::ScopeSettings settings;
    settings.fileSystem.allowed = {"$HOME/[unclosed"};
    UserFolders folders;
    folders.home = "/home/ada";
    folders.dataHome = "/home/ada/.local/share";
    auto scopes = setUpScopes(settings, PathVariables::fromUserFolders(folders, "id"));
    ASSERT_FALSE(scopes);
    EXPECT_EQ(scopes.error().kind, ErrorKind::InvalidInput);
    EXPECT_NE(scopes.error().text.find("/home/ada/[unclosed"), std::string::npos) << scopes.error().text;

    // A forbidden entry whose folder is unknown would admit more than configured: it stops the start too.
    settings.fileSystem.allowed = {"$HOME/**"};
    settings.fileSystem.forbidden = {"$DOCUMENT/**"};
    // This fails even though the allowed entry alone compiles.
    EXPECT_FALSE(setUpScopes(settings, PathVariables::fromUserFolders(folders, "id")));
}

// refuseParentComponents splits only on '/' and refuses a component exactly equal to "..". Names
// that merely contain dots, a single dot and backslashes all pass, and every refusal carries the
// same fixed message.
TEST(ScopeSetUp, ParentComponentRuleLooksAtWholeComponents) {
    struct Case {
        char const* name;
        std::string_view path;
        bool refused;
    };
    constexpr Case kCases[] = {
        {"leading", "../etc/passwd", true},
        {"inside", "/home/ada/../ada/notes.txt", true},
        {"trailing", "/home/ada/..", true},
        {"alone", "..", true},
        {"three dots", "/home/ada/.../x", false},
        {"dots inside a name", "/home/ada/a..b", false},
        {"dot-dot prefix of a name", "/home/ada/..hidden", false},
        {"single dot", "/home/ada/./x", false},
        {"backslash is no separator", "/home/ada/..\\x", false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        auto const result = refuseParentComponents(c.path);
        EXPECT_EQ(!result, c.refused);
        if (!result) {
            EXPECT_EQ(result.error().text, "cannot traverse directory, rewrite the path without the use of `../`");
        }
    }
}

// Each test starts from a scope created with no allowed entries, which the tests expect to admit
// nothing until grow adds paths.
class ScopeGrowth : public ::testing::Test {
  protected:
    void SetUp() override {
        m_tree.file("drop/one.txt");
        m_tree.file("drop/two.txt");
        m_tree.file("folder/a.txt");
        m_tree.file("folder/sub/deep.txt");
        // This file is literally named "*", so the tests can check that dropped names are escaped
        // before they become patterns.
        m_tree.file("wild/*");
        m_tree.file("wild/other.txt");
        m_tree.file("target/real.txt");
        // An absolute link to target/real.txt, which lies outside the drop folder.
        m_tree.link("drop/link.txt", m_tree / "target/real.txt");
        auto scope = PathScope::create({});
        ASSERT_TRUE(scope);
        // The scope is kept in an optional so it is filled only after create succeeds.
        m_scope.emplace(std::move(*scope));
    }

    ScratchFolder m_tree;
    std::optional<PathScope> m_scope;
};

// grow returns the paths it added. One dropped file adds one entry and admits neither its siblings
// nor its folder.
TEST_F(ScopeGrowth, DroppedFileAdmitsThatFileAlone) {
    fs::path const dropped[] = {m_tree / "drop/one.txt"};
    EXPECT_EQ(m_scope->grow(dropped).size(), 1u);
    EXPECT_TRUE(m_scope->check(m_tree / "drop/one.txt"));
    EXPECT_FALSE(m_scope->check(m_tree / "drop/two.txt"));
    EXPECT_FALSE(m_scope->check(m_tree / "drop"));
}

// A dropped folder admits itself and any name directly inside it, existing or new, including a
// subfolder itself, but nothing below that subfolder.
TEST_F(ScopeGrowth, DroppedFolderAdmitsItselfAndItsDirectEntries) {
    fs::path const dropped[] = {m_tree / "folder"};
    m_scope->grow(dropped);
    EXPECT_TRUE(m_scope->check(m_tree / "folder"));
    EXPECT_TRUE(m_scope->check(m_tree / "folder/a.txt"));
    EXPECT_TRUE(m_scope->check(m_tree / "folder/sub"));
    EXPECT_TRUE(m_scope->check(m_tree / "folder/new.txt"));
    EXPECT_FALSE(m_scope->check(m_tree / "folder/sub/deep.txt"));
}

// If the "*" were read as a wildcard, other.txt in the same folder would be admitted too.
TEST_F(ScopeGrowth, WildcardCharactersInDroppedNamesAreLiteral) {
    fs::path const dropped[] = {m_tree / "wild/*"};
    m_scope->grow(dropped);
    EXPECT_TRUE(m_scope->check(m_tree / "wild/*"));
    EXPECT_FALSE(m_scope->check(m_tree / "wild/other.txt"));
}

TEST_F(ScopeGrowth, DroppedLinkAdmitsTheFileItLeadsTo) {
    fs::path const dropped[] = {m_tree / "drop/link.txt"};
    m_scope->grow(dropped);
    // The check matches canonical forms, so the link's target has to be added for the drop to work.
    EXPECT_TRUE(m_scope->check(m_tree / "drop/link.txt"));
    EXPECT_TRUE(m_scope->check(m_tree / "target/real.txt"));
    // Adding the target admits only that target, not the other files in the link's folder.
    EXPECT_FALSE(m_scope->check(m_tree / "drop/one.txt"));
}

// A relative path, a missing file and a path with a trailing NUL are skipped without failing the
// call. Only the last path is added and returned, and the skipped existing file stays out of
// scope.
TEST_F(ScopeGrowth, PathsThatCannotBeAddedAreSkipped) {
    fs::path const dropped[] = {"relative/one.txt", m_tree / "missing.txt",
                                fs::path((m_tree / "drop/one.txt").string() + std::string("\0", 1)),
                                m_tree / "drop/two.txt"};
    auto const added = m_scope->grow(dropped);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], m_tree / "drop/two.txt");
    EXPECT_FALSE(m_scope->check(m_tree / "missing.txt"));
    EXPECT_FALSE(m_scope->check(m_tree / "drop/one.txt"));
}

// growByDrop must widen the file-system and asset scopes alike for the same dropped path.
TEST_F(ScopeGrowth, ADropGrowsBothScopes) {
    auto fileSystem = PathScope::create({});
    auto asset = PathScope::create({});
    ASSERT_TRUE(fileSystem && asset);
    Scopes scopes{std::move(*fileSystem), std::move(*asset)};
    fs::path const dropped[] = {m_tree / "drop/one.txt"};
    scopes.growByDrop(dropped);
    EXPECT_TRUE(scopes.fileSystem.check(m_tree / "drop/one.txt"));
    EXPECT_TRUE(scopes.asset.check(m_tree / "drop/one.txt"));
}

} // namespace
} // namespace host::security
