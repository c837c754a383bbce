// corvonest-cli over pipes and huge files in place of its files: every run ends by itself, the
// files in question are left as they are, and no huge file is ever held or copied whole.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/program_run.h"
#include "support/scoped_environment.h"

namespace {

// A Netscape-format bookmark page with a single link; each pipe case restores it into the Firefox
// bookmark file so the next case starts from readable bookmarks.
constexpr char kBookmarks[] =
    "<DL><p>\n    <DT><A HREF=\"http://kept.example/\">Kept</A>\n</DL><p>\n";

// Uses lstat, so a symbolic link that points at a FIFO does not count; the path itself must be the
// pipe.
bool IsPipe(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class SpecialFilesTest : public ::testing::Test {
protected:
    // Only the bookmark file and the empty Favorites and profile folders are made here; the
    // settings file is left for each test to write, so one case can replace it with a pipe.
    SpecialFilesTest() {
        bookmarks = home.Folder().Write("firefox/bookmarks.html", kBookmarks);
        CreateFolderTree(favorites);
        CreateFolderTree(profile);
    }

    // The profile's settings: `settings` in its section, a Firefox and an Internet Explorer.
    void WriteSettings(const std::string& settings = "") {
        // The extra settings are spliced in right after the Browsers line, so they land in the
        // [Corvonest] section before the first [Browser] section.
        WriteFileAtomically(
            profile + "/corvonest.cps",
            "[Corvonest]\r\nBrowsers=1;2;\r\n" + settings +
                "[Browser 1]\r\nName=Firefox\r\nType=8\r\nBookPath=" + bookmarks +
                "\r\n[Browser 2]\r\nName=Explorer\r\nType=1\r\nBookPath=" + favorites + "\r\n");
    }

    ProgramRun Cli(const std::vector<std::string>& arguments) {
        // The 30-second limit turns a run that blocks on a pipe into a timedOut result instead of
        // a test that never ends.
        return RunProgram(CORVONEST_CLI, arguments, std::chrono::seconds(30));
    }

    IsolatedHome home;
    std::string profile = home.ProgramData() + "/Profiles/Default";
    std::string favorites = home.Folder() / "Favorites";
    std::string bookmarks;
};

TEST_F(SpecialFilesTest, PipeInPlaceOfAFileFailsItsReadAndNothingWaits) {
    const std::string imported = home.Folder() / "import.html";
    const std::string exported = home.Folder() / "export.html";
    struct Case {
        const char* what;
        std::function<std::string()> pipe;  // writes the settings, names the pipe
        std::vector<std::string> arguments;
        std::string line;  // shown on the standard output or error
    } const kCases[] = {
        {"the browser's bookmark file",
         [this] {
             WriteSettings();
             return bookmarks;
         },
         {"sync"},
         "- Error importing Firefox Bookmarks\n"},
        {"the Favorites folder",
         [this] {
             WriteSettings();
             return favorites;
         },
         {"sync"},
         "- Error importing Explorer Favorites\n"},
        {"the Bookset",
         [this] {
             WriteSettings();
             return profile + "/bookmarks.cbm";
         },
         {"sync"},
         "- Error loading Bookset.\n"},
        {"the profile's settings file",
         [this] { return profile + "/corvonest.cps"; },
         {"sync"},
         "No browser is registered"},
        {"the master settings file",
         [this] {
             // Sync still gets as far as importing Firefox with the master settings file as a
             // pipe, which this case's expected line checks.
             WriteSettings();
             return home.ProgramData() + "/corvonest.cms";
         },
         {"sync"},
         "- Firefox Bookmarks imported.\n"},
        {"the log file",
         [this] {
             // SaveLog=1 makes the run write its log, so it meets the pipe at the log's path.
             WriteSettings("SaveLog=1\r\n");
             return profile + "/corvonest.log";
         },
         {"sync"},
         "Error saving log file."},
        {"a file to import",
         [imported] { return imported; },
         {"import", "netscape", imported},
         "- Error importing Mozilla Import Bookmarks\n"},
        {"a file to export to",
         [this, exported] {
             WriteSettings();
             // The sync runs before the pipe exists and saves a Bookset, so the export reaches the
             // point of writing its output.
             Cli({"sync"});  // a Bookset to export
             return exported;
         },
         {"export", "netscape", exported},
         "- Error saving Mozilla Export Bookmarks.\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The case's function runs first, so any settings it writes are in place before its path
        // turns into a pipe.
        const std::string pipe = c.pipe();
        // Both removals clear the path, since mkfifo fails when anything already exists there;
        // Favorites is a folder, the others are files.
        RemoveFile(pipe);
        RemoveFolder(pipe);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        const ProgramRun run = Cli(c.arguments);
        EXPECT_FALSE(run.timedOut) << "the run waited on the pipe";
        EXPECT_NE(run.status, -1);
        // The two streams are searched together because some lines go to standard output and
        // others to standard error.
        EXPECT_NE((run.out + run.errors).find(c.line), std::string::npos) << run.out << run.errors;
        EXPECT_TRUE(IsPipe(pipe)) << "the pipe is left as it was";
        // Back to a profile without pipes for the next case.
        RemoveFile(pipe);
        // Dropping the Bookset keeps a sync from one case from changing what the next case loads.
        RemoveFile(profile + "/bookmarks.cbm");
        CreateFolderTree(favorites);
        WriteFileAtomically(bookmarks, kBookmarks);
    }
}

TEST_F(SpecialFilesTest, HugeBookmarkFileIsAFailedReadNeitherHeldNorCopied) {
    // BackupOnSync=1 means a copy of the bookmark file would appear under Backup/Firefox if the
    // run made one.
    WriteSettings("BackupOnSync=1\r\n");
    // Sparse: a gigabyte on paper, no space on disk.
    ASSERT_EQ(truncate(bookmarks.c_str(), off_t{1} << 30), 0);
    const ProgramRun run = Cli({"sync"});
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.out.find("- Error importing Firefox Bookmarks\n"), std::string::npos) << run.out;
    // 200 MiB at the peak is far below the 1 GiB size, so the file was never held whole in memory.
    EXPECT_LT(run.peakKilobytes, 200 * 1024) << "kilobytes at the peak";

    struct stat info;
    ASSERT_EQ(stat(bookmarks.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, off_t{1} << 30) << "the file is not replaced";
    // Any entry in the Firefox backup folder means the huge file was copied, and each such entry
    // fails the test.
    for (const FolderEntry& entry : ListFolderEntries(profile + "/Backup/Firefox")) {
        ADD_FAILURE() << "a copy was made: " << entry.name;
    }
}

}  // namespace
