// The user's folders as the host finds them, from the real environment and user-dirs.dirs, in a child
// process of its own (GLib reads the environment once per process).
#include "host/platform/linux/user_folders.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace host::gtk {
namespace {

struct Environment {
    char const* name;
    std::string home, dataHome, configHome, dirsFile;
    std::string expected;
};

// Runs userFolders() in a child with `environment` and returns what it found, one folder a line.
std::string foldersIn(Environment const& environment, std::filesystem::path const& root) {
    // "config" is always created, but the second case points XDG_CONFIG_HOME at "nothing-here",
    // which never exists, so that case sees no user-dirs.dirs.
    std::filesystem::create_directories(root / "config");
    if (!environment.dirsFile.empty())
        std::ofstream(root / "config/user-dirs.dirs") << environment.dirsFile;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    // Each case gets a fresh child whose setenv calls and reads of the environment leave the test
    // process untouched.
    pid_t const child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        setenv("HOME", environment.home.c_str(), 1);
        setenv("XDG_DATA_HOME", environment.dataHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / environment.configHome).c_str(), 1);
        auto const folders = userFolders();
        // An absent documents or downloads folder is written as "-", which is what the second case
        // expects on its last two lines.
        std::string const text = folders.home.string() + "\n" + folders.dataHome.string() + "\n" +
                                 (folders.documents ? folders.documents->string() : "-") + "\n" +
                                 (folders.downloads ? folders.downloads->string() : "-") + "\n";
        [[maybe_unused]] auto written = write(pipeEnds[1], text.data(), text.size());
        // _exit skips the atexit handlers and stdio flushing the child inherited from the test
        // process.
        _exit(0);
    }
    // The parent closes its write end so that read() returns 0 once the child has closed its own;
    // otherwise the loop below would block.
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    // Reads until end of file or an error; a child that died before writing yields an empty text,
    // which then fails the comparison.
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    // Reaps the child; its status is not checked, only the text it wrote.
    waitpid(child, &status, 0);
    return text;
}

TEST(UserFolders, ComeFromTheEnvironmentAndTheUsersDirsFile) {
    // The expected text of the first case shows "$HOME/Dokumente" expanded against HOME and the
    // comment line of the file ignored.
    Environment const kCases[] = {
        {"the file's own quoting", "/home/ada", "/var/data", "config",
         "# written by the user-dirs tool\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"/srv/downloads\"\n",
         "/home/ada\n/var/data\n/home/ada/Dokumente\n/srv/downloads\n"},
        {"no file: no documents, no downloads", "/home/ada", "/var/data", "nothing-here", "",
         "/home/ada\n/var/data\n-\n-\n"},
    };
    for (Environment const& c : kCases) {
        SCOPED_TRACE(c.name);
        // The process id in the name keeps concurrent runs of the binary apart; removing the
        // folder before and after each case keeps leftovers from reaching the next case.
        auto const root = std::filesystem::temp_directory_path() / ("kelsor-folders-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        EXPECT_EQ(foldersIn(c, root), c.expected);
        std::filesystem::remove_all(root);
    }
}

} // namespace
} // namespace host::gtk
