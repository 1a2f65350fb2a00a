// File drops onto window "main" through the real drag-and-drop wiring: a drag source of the test's own
// (a GTK window in a child process) dragged onto the host with xdotool, on an X server of the test's own.
#include "tests/e2e/support/client_windows.h"
#include "tests/e2e/support/driven_desktop_test.h"
#include "tests/e2e/support/page_driver.h"
#include "tests/e2e/support/private_desktop.h"
#include "tests/e2e/support/temporary_folder.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace host::testing {
namespace {

using nlohmann::json;

// What the drag source offers and where it writes how each drag ended.
struct SourceSetup {
    // Appended to by writeOutcome in the forked child, one line per signal. The parent reads the
    // lines back with outcomes(), so this file is the only channel from the drag source to the
    // test.
    std::vector<std::string> uris; // empty: plain text instead of a file list
    std::string outcomeFile;
};

// Answers the drop target's request for the data. With no URIs the selection gets a fixed text;
// otherwise it gets a URI list built from setup.uris.
void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
    auto const& setup = *static_cast<SourceSetup const*>(data);
    if (setup.uris.empty()) {
        gtk_selection_data_set_text(selection, "just some text", -1);
        return;
    }
    // gtk_selection_data_set_uris takes a null-terminated array of C strings. These pointers
    // borrow from setup.uris, which is the child's static copy and outlives the call.
    std::vector<gchar*> uris;
    for (auto const& uri : setup.uris)
        uris.push_back(const_cast<gchar*>(uri.c_str()));
    // This is the terminating null that the URI array needs.
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
}

void writeOutcome(SourceSetup const& setup, std::string const& outcome) {
    // Append mode adds each outcome as its own line, and the temporary stream is closed at the end
    // of the statement, so the line is on disk before the test polls. The no-drop test expects two
    // lines here, "failed" then "other".
    std::ofstream(setup.outcomeFile, std::ios::app) << outcome << "\n";
}

void onDragEnd(GtkWidget*, GdkDragContext* context, gpointer data) {
    // Only GDK_ACTION_COPY is written as "copy". Any other selected action, including none after a
    // refused drop, is written as "other".
    GdkDragAction const action = gdk_drag_context_get_selected_action(context);
    writeOutcome(*static_cast<SourceSetup const*>(data), action == GDK_ACTION_COPY ? "copy" : "other");
}

gboolean onDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer data) {
    writeOutcome(*static_cast<SourceSetup const*>(data), "failed");
    // Returning FALSE leaves the failure to GTK's default handling; the outcome has already been
    // written.
    return FALSE;
}

// Runs the drag source in a child process: a 150 x 150 window at the screen's top-left corner.
pid_t startDragSource(SourceSetup setup) {
    // The parent gets the child's pid, or -1 if fork failed, and returns at once. Only the child
    // initialises GTK and runs its loop, so the test process itself never touches the toolkit.
    pid_t const pid = fork();
    if (pid != 0)
        return pid;
    // Exit code 3 marks a child that could not initialise GTK. The parent only sees it as a window
    // that never shows.
    if (!gtk_init_check(nullptr, nullptr))
        _exit(3);
    // A static copy, whose address all three signal handlers get as user data. It stays valid
    // while gtk_main runs.
    static SourceSetup const kept = std::move(setup);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    // Placed at 0,0 with size 150, the window has its middle at (75,75), where dragOntoMain
    // presses. The point (60,60), used by the cancelled case, also lies inside it.
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
    // The event box gives the source a widget that receives the button presses that start a drag.
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    if (kept.uris.empty())
        gtk_target_list_add_text_targets(targets, 0);
    else
        gtk_target_list_add_uri_targets(targets, 0);
    // Button 1 starts drags and only copying is offered. The null target table is replaced by the
    // list on the next line.
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(area, targets);
    // The drag source keeps its own reference to the list, so this one is released.
    gtk_target_list_unref(targets);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(onDragDataGet), const_cast<SourceSetup*>(&kept));
    g_signal_connect(area, "drag-end", G_CALLBACK(onDragEnd), const_cast<SourceSetup*>(&kept));
    g_signal_connect(area, "drag-failed", G_CALLBACK(onDragFailed), const_cast<SourceSetup*>(&kept));
    gtk_widget_show_all(window);
    // The loop runs until TearDown's SIGTERM ends the child.
    gtk_main();
    _exit(0);
}

class NativeFileDropTest : public DrivenDesktopTest {
  protected:
    void SetUp() override {
        // No window manager runs, so no frames shift the coordinates and the source's window stays
        // where it asked to be.
        if (!startDesktop(WindowManager::NotRunning))
            return;
        // Each of the three events is reported to the driver with its payload. The listens are
        // awaited before the script returns, so no drag started later can come before them.
        auto const listening = m_page->run(R"(
            for (const name of ['host://file-drop-hover', 'host://file-drop', 'host://file-drop-cancelled'])
                await __HOST__.event.listen(name, e => report(name, e.payload));
            return null;)");
        ASSERT_TRUE(listening && listening->ok);
        m_main = 0;
        // Polls until the host's "main" window exists and has its 1280-pixel width, so
        // dragOntoMain aims at the final geometry rather than one still being laid out.
        ASSERT_TRUE(HostProcess::waitUntil([&] {
            m_main = clientWindowWithRole(*m_display, m_page->host().pid(), "main");
            return m_main != 0 && m_display->geometry(m_main).width == 1280;
        }));
        // The file lives in the fixture's temporary folder, so each test begins with no outcome
        // lines.
        m_outcomes = m_files.path() / "outcomes.txt";
    }

    void TearDown() override {
        // m_source stays -1 when no source was started. kill(-1, ...) would signal every process
        // the test may signal, so the check matters.
        if (m_source > 0) {
            kill(m_source, SIGTERM);
            int status = 0;
            // Reaping the child keeps it from lingering as a zombie.
            waitpid(m_source, &status, 0);
        }
    }

    void startSource(std::vector<std::string> uris) {
        // The outcome path goes in as a string because the child sees only what SourceSetup
        // carries.
        m_source = startDragSource(SourceSetup{std::move(uris), m_outcomes.string()});
        // Without a window manager the source's window is a child of the root, where it asked to be.
        ASSERT_TRUE(HostProcess::waitUntil([&] { return !m_display->mappedWindowsOf(m_source).empty(); }))
            << "the drag source did not show";
    }

    static void mouse(std::vector<std::string> arguments) {
        // A non-zero exit from xdotool fails the test. Because mouse returns void, the ASSERT only
        // leaves mouse, and its callers go on.
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(HostProcess::runTool(arguments), 0);
    }

    // Presses on the source and moves, in steps, to the middle of window "main".
    void dragOntoMain() {
        // Read once, since main does not move during the drag.
        XGeometry const client = m_display->geometry(m_main);
        // --sync waits until the pointer has really moved, so the press lands on the source's
        // middle.
        mouse({"mousemove", "--sync", "75", "75"});
        mouse({"mousedown", "1"});
        // Eight moves instead of one jump, so the pointer passes through positions between the
        // source and main before reaching main's middle.
        for (int step = 1; step <= 8; ++step) {
            // Linear steps from (75,75) to main's centre, with integer division. For example, with
            // main at x 100 and width 1280 the centre is 740, and step 4 gives 75 + 665 * 4 / 8 =
            // 407. Step 8 lands exactly on the centre.
            int const x = 75 + (client.x + client.width / 2 - 75) * step / 8;
            int const y = 75 + (client.y + client.height / 2 - 75) * step / 8;
            mouse({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
        }
    }

    // The file is read again on each call. A file not written yet gives an empty list, which the
    // polling loops treat as no outcome so far.
    std::vector<std::string> outcomes() {
        std::vector<std::string> lines;
        std::ifstream file(m_outcomes);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    XWindowId m_main = 0;
    TemporaryFolder m_files;
    std::filesystem::path m_outcomes;
    // Set by startSource and left at -1 otherwise, which tells TearDown whether there is a child
    // to end.
    pid_t m_source = -1;
};

TEST_F(NativeFileDropTest, DroppedFilesComeWithTheCopyCursorAndGrowTheScopes) {
    // Outside the home folder, so outside the file-system scope until dropped.
    std::filesystem::path const file = m_files.path() / "evidence.txt";
    std::ofstream(file) << "dropped evidence";
    std::filesystem::path const folder = m_files.path() / "folder";
    std::filesystem::create_directories(folder / "deeper");
    std::ofstream(folder / "entry.txt") << "an entry";
    std::ofstream(folder / "deeper" / "nested.txt") << "nested";
    auto const read = [&](std::filesystem::path const& path) {
        return m_page->run("return __HOST__.fs.readTextFile(" + json(path.string()).dump() + ")");
    };
    // The read is rejected before the drop, so a later success can only come from the drop.
    auto const before = read(file);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->ok) << "outside the scope before the drop";

    startSource({"file://" + file.string(), "file://" + folder.string()});
    dragOntoMain();
    json const paths = {file.string(), folder.string()};
    // The hover event comes while the button is still down, before the release below.
    auto const hover = m_page->waitForEvent("host://file-drop-hover");
    ASSERT_TRUE(hover) << "no hover event";
    EXPECT_EQ(*hover, paths);
    mouse({"mouseup", "1"});
    auto const dropped = m_page->waitForEvent("host://file-drop");
    ASSERT_TRUE(dropped) << "no drop event";
    EXPECT_EQ(*dropped, paths);
    // Exactly one line, "copy": the drag ended once, with the copy action, and no failure was
    // recorded.
    EXPECT_TRUE(HostProcess::waitUntil([&] { return outcomes() == std::vector<std::string>{"copy"}; }))
        << "the source saw the drop taken as a copy";
    EXPECT_TRUE(m_page->events("host://file-drop-cancelled").empty());

    auto const afterFile = read(file);
    ASSERT_TRUE(afterFile);
    EXPECT_TRUE(afterFile->ok) << afterFile->value;
    EXPECT_EQ(afterFile->value, "dropped evidence");
    // Checks one level down inside the dropped folder.
    auto const entry = read(folder / "entry.txt");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->ok) << "a dropped folder admits its direct entries";
    auto const nested = read(folder / "deeper" / "nested.txt");
    ASSERT_TRUE(nested);
    EXPECT_FALSE(nested->ok) << "but not those of its subfolders";
}

TEST_F(NativeFileDropTest, LeavingWithoutDroppingIsCancelled) {
    std::filesystem::path const file = m_files.path() / "kept.txt";
    std::ofstream(file) << "kept";
    startSource({"file://" + file.string()});
    dragOntoMain();
    ASSERT_TRUE(m_page->waitForEvent("host://file-drop-hover"));
    // Back over the source, and let go there.
    mouse({"mousemove", "--sync", "60", "60"});
    // Leaving main before any release gives a cancelled event whose payload is null.
    auto const cancelled = m_page->waitForEvent("host://file-drop-cancelled");
    ASSERT_TRUE(cancelled) << "no cancelled event";
    EXPECT_EQ(*cancelled, nullptr);
    // Released over the source. Any outcome line then shows that the drag has ended before the
    // absence of a drop event is checked.
    mouse({"mouseup", "1"});
    EXPECT_TRUE(HostProcess::waitUntil([&] { return !outcomes().empty(); }));
    EXPECT_TRUE(m_page->events("host://file-drop").empty());
    auto const read = m_page->run("return __HOST__.fs.readTextFile(" + json(file.string()).dump() + ")");
    ASSERT_TRUE(read);
    // The file never entered the scope, because only a completed drop admits it.
    EXPECT_FALSE(read->ok) << "nothing was dropped, so nothing was admitted";
}

TEST_F(NativeFileDropTest, DataWithoutAFileListCannotBeDropped) {
    startSource({});
    dragOntoMain();
    // Released over main while only text is on offer.
    mouse({"mouseup", "1"});
    // The no-drop effect: the source learns that nobody took the drop (a failed drag, then its end).
    EXPECT_TRUE(HostProcess::waitUntil([&] { return outcomes().size() == 2; }));
    // The drag failed first, then ended with no copy action.
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"failed", "other"}));
    // A marker from the page after the drag shows that no event came before it.
    ASSERT_TRUE(m_page->run("report('marker'); return null"));
    ASSERT_TRUE(m_page->waitForEvent("marker"));
    // None of the three events came for a drag without a file list, not even a hover.
    EXPECT_TRUE(m_page->events("host://file-drop-hover").empty());
    EXPECT_TRUE(m_page->events("host://file-drop").empty());
    EXPECT_TRUE(m_page->events("host://file-drop-cancelled").empty());
}

} // namespace
} // namespace host::testing
