/*
 * Tests of FileDrop, which turns a window's drag and drop of paths into events and widens the path
 * scopes for dropped paths. The fixture builds two empty PathScopes, one for the file system and
 * one for assets, and hands them with an EventHub to FileDrop. It registers listeners on main for
 * the hover, drop and cancel events, plus a drop listener on another window. enter is the hover,
 * drop grants access and announces it, and leave cancels. The tests check both the scripts main
 * receives and what the scopes admit afterwards.
 */
#include "host/modules/file_drop.h"

#include "tests/unit/modules/reply_reader.h"
#include "tests/unit/support/recording_window.h"
#include "tests/unit/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace host::modules {
namespace {

using host::testing::readDelivery;
using host::testing::RecordingWindow;
using nlohmann::json;

class FileDropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With empty pattern lists, nothing is admitted until a drop adds paths.
        auto fileSystem = security::PathScope::create({});
        auto asset = security::PathScope::create({});
        ASSERT_TRUE(fileSystem && asset);
        scopes = std::make_unique<security::Scopes>(security::Scopes{std::move(*fileSystem), std::move(*asset)});
        drop = std::make_unique<FileDrop>(*scopes, events);
        // listen takes the window, the event, an optional target label and a handler number. It
        // returns the id that deliveries later carry.
        hoverId = events.listen(main, "host://file-drop-hover", std::nullopt, 1);
        dropId = events.listen(main, "host://file-drop", std::nullopt, 2);
        cancelledId = events.listen(main, "host://file-drop-cancelled", std::nullopt, 3);
        // A listener of another window hears none of main's drops.
        events.listen(other, "host://file-drop", std::nullopt, 4);
    }

    std::vector<json> deliveries() const {
        std::vector<json> found;
        for (auto const& script : main->scripts) {
            if (auto delivery = readDelivery(script))
                found.push_back(*delivery);
        }
        return found;
    }

    // Whether both scopes admit `path`; they must always agree.
    bool admitted(std::filesystem::path const& path) const {
        // An EXPECT inside the helper marks the test failed when the two scopes disagree, without
        // stopping it.
        bool const byFiles = scopes->fileSystem.check(path).hasValue();
        EXPECT_EQ(byFiles, scopes->asset.check(path).hasValue()) << path;
        return byFiles;
    }

    // Members are destroyed in reverse order, so the scratch tree outlives the scopes and
    // FileDrop.
    host::testing::ScratchFolder tree;
    EventHub events;
    std::unique_ptr<security::Scopes> scopes;
    std::unique_ptr<FileDrop> drop;
    std::shared_ptr<RecordingWindow> main = std::make_shared<RecordingWindow>("main");
    std::shared_ptr<RecordingWindow> other = std::make_shared<RecordingWindow>("other");
    std::uint64_t hoverId = 0, dropId = 0, cancelledId = 0;
};

// The missing path is still named in both payloads but adds nothing to the scopes. A dropped file
// admits only itself. A dropped folder admits itself and its direct entries, files or folders, but
// nothing below them.
TEST_F(FileDropTest, HoverThenDropGrowsBothScopesBeforeTheDropEvent) {
    auto const file = tree.file("picked/report.txt");
    auto const folder = tree.folder("folder");
    auto const entry = tree.file("folder/entry.txt");
    auto const nested = tree.file("folder/sub/deep.txt");
    auto const sibling = tree.file("picked/sibling.txt");
    std::filesystem::path const missing = tree.root() / "gone.txt";
    std::vector<std::filesystem::path> const paths = {file, folder, missing};
    ASSERT_FALSE(admitted(file));

    // enter returns true when the drag carries paths and sends the hover event. The scopes do not
    // change yet.
    EXPECT_TRUE(drop->enter(*main, paths));
    EXPECT_FALSE(admitted(file)) << "hovering grants nothing";
    drop->drop(*main, paths);

    json const pathList = {file.string(), folder.string(), missing.string()};
    std::vector<json> const seen = deliveries();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (json{{"event", "host://file-drop-hover"},
                             {"windowLabel", "main"},
                             {"payload", pathList},
                             {"id", hoverId},
                             {"handler", 1}}));
    EXPECT_EQ(seen[1], (json{{"event", "host://file-drop"},
                             {"windowLabel", "main"},
                             {"payload", pathList},
                             {"id", dropId},
                             {"handler", 2}}))
        << "every dropped path is named, the skipped one too";
    EXPECT_TRUE(other->scripts.empty());

    EXPECT_TRUE(admitted(file)) << "a file, as itself";
    EXPECT_FALSE(admitted(sibling)) << "but not its neighbours";
    EXPECT_TRUE(admitted(folder));
    EXPECT_TRUE(admitted(entry)) << "a folder's direct entries";
    EXPECT_TRUE(admitted(folder / "sub"));
    EXPECT_FALSE(admitted(nested)) << "not recursively";
    EXPECT_FALSE(admitted(missing)) << "a path that cannot be added is skipped";
}

TEST_F(FileDropTest, TheDropEventFindsTheScopesGrownAlready) {
    // CheckingWindow is a Window whose evaluateScript checks the file scope when the drop event's
    // script arrives. admittedWhenTold being true shows the path was added before the event was
    // delivered.
    auto const file = tree.file("a.txt");
    // A window whose listener checks the scope at the moment it hears of the drop.
    class CheckingWindow final : public platform_api::Window {
      public:
        CheckingWindow(security::Scopes& scopes, std::filesystem::path path)
            : m_scopes(scopes), m_path(std::move(path)) {}
        std::string const& label() const override { return m_label; }
        std::string currentUrl() const override { return "kelsor://localhost/"; }
        void evaluateScript(std::string const&) override {
            admittedWhenTold = m_scopes.fileSystem.check(m_path).hasValue();
        }
        bool admittedWhenTold = false;

      private:
        std::string m_label = "main";
        security::Scopes& m_scopes;
        std::filesystem::path m_path;
    };
    auto const checking = std::make_shared<CheckingWindow>(*scopes, file);
    events.listen(checking, "host://file-drop", std::nullopt, 9);
    drop->drop(*checking, {file});
    EXPECT_TRUE(checking->admittedWhenTold);
}

// A leave after an enter with files sends the cancel event with a null payload and grants nothing.
// It also ends the drag, so a second leave sends nothing.
TEST_F(FileDropTest, LeavingWithFilesTellsOfTheCancelWithoutPayload) {
    auto const file = tree.file("a.txt");
    EXPECT_TRUE(drop->enter(*main, {file}));
    drop->leave(*main);
    std::vector<json> const seen = deliveries();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (json{{"event", "host://file-drop-cancelled"},
                             {"windowLabel", "main"},
                             {"payload", nullptr},
                             {"id", cancelledId},
                             {"handler", 3}}));
    EXPECT_FALSE(admitted(file));

    // A second leave of the same drag says nothing more.
    drop->leave(*main);
    EXPECT_EQ(deliveries().size(), 2u);
}

// An enter with no paths returns false and starts nothing: neither the leave nor the empty drop
// sends an event.
TEST_F(FileDropTest, ADragWithoutFilesShowsNoDropAndTellsNothing) {
    EXPECT_FALSE(drop->enter(*main, {}));
    drop->leave(*main);
    drop->drop(*main, {});
    EXPECT_TRUE(deliveries().empty());
}

} // namespace
} // namespace host::modules
