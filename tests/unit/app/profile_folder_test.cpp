/*
 * Tests where the profile folder goes and how it is made. The identifier is joined as one
 * component under the user data folder, and an empty data folder gives no profile folder. Creation
 * makes any missing parents, keeps an existing folder's contents, and fails with an Io error when
 * a file blocks the path.
 */
#include "host/app/profile_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace host::app {
namespace {

TEST(ProfileFolder, JoinsTheIdentifierAsOneComponent) {
    EXPECT_EQ(profileFolderFor("/home/user/.local/share", "one.quellmark.varnokel.kelsor"),
              std::filesystem::path("/home/user/.local/share/one.quellmark.varnokel.kelsor"));
    // A trailing slash on the base does not double the separator.
    EXPECT_EQ(profileFolderFor("/data/", "id"), std::filesystem::path("/data/id"));
    EXPECT_FALSE(profileFolderFor("", "id")) << "an unknown user data folder sets no profile folder";
}

class ProfileFolderCreation : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` rewrites the XXXXXX in place, so on success `pattern` holds the name of the
        // folder it made.
        std::string pattern = (std::filesystem::temp_directory_path() / "profile-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_root = pattern;
    }
    // Removes the temporary folder and everything a test put in it, whether the test passed or
    // not.
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

TEST_F(ProfileFolderCreation, CreatesMissingParentsAndReusesAnExistingFolder) {
    auto const folder = m_root / "a" / "b" / "id";
    ASSERT_TRUE(ensureProfileFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::ofstream(folder / "kept") << "stored";
    // The second call on an existing folder must succeed and leave its contents in place.
    ASSERT_TRUE(ensureProfileFolder(folder));
    EXPECT_TRUE(std::filesystem::exists(folder / "kept")) << "a second start must not empty the folder";
}

TEST_F(ProfileFolderCreation, RefusesWhenAFileIsInTheWay) {
    std::ofstream(m_root / "file") << "x";
    struct Case {
        char const* name;
        std::filesystem::path folder;
    };
    Case const cases[] = {
        {"a parent is a file", m_root / "file" / "id"},
        {"the folder itself is a file", m_root / "file"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const created = ensureProfileFolder(c.folder);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().kind, ErrorKind::Io);
        // The text names the folder asked for and carries the system's message with its number.
        // Both cases meet the same file, once as a parent and once as the folder itself, so both
        // give the same message.
        EXPECT_EQ(created.error().text,
                  "cannot create the profile folder " + c.folder.string() + ": Not a directory (os error 20)");
    }
}

} // namespace
} // namespace host::app
