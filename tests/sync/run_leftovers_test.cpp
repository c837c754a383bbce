// Tests of RemoveRunLeftovers: what killed runs left is removed from the run's folders only.
#include "sync/run_leftovers.h"

#include <chrono>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"
#include "sync/sync_worker.h"

namespace {

// A temporary of a killed writer, last changed an hour ago.
void LeaveStale(const TempFolder& folder, const std::string& name) {
    // LeaveStale writes the file, then sets both of its times back 3600 seconds; if an assertion
    // here fails, ASSERT_EQ returns from this helper only, and the constructor goes on with the
    // next name.
    const std::string path = folder.Write(name, "partial");
    // For utimensat, element 0 is the access time and element 1 the modification time; flag 0
    // follows symlinks.
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0), 0);
}

class RunLeftoversTest : public ::testing::Test {
protected:
    // Every path in both lists gets a stale file before the sources are set. The tests then tell
    // removed from kept only by whether each path still exists.
    RunLeftoversTest() {
        for (const char* name : kInRunFolders) {
            LeaveStale(folder, name);
        }
        for (const char* name : kElsewhere) {
            LeaveStale(folder, name);
        }
        // Two sources name a file and one names a folder. The lists below expect different reach:
        // for a file source, only the file's own folder is cleared ("firefox/sub" stays). For the
        // folder source, nested folders at any depth are cleared ("Favorites/News/Deep").
        sources = {
            {BrowserType::Mozilla, folder / "firefox/bookmarks.html", "Firefox", ""},
            {BrowserType::InternetExplorer, folder / "Favorites", "Explorer", ""},
            {BrowserType::BooksetFile, folder / "export/set.xml", "Export", ""},
        };
    }

    // These are the folders a run writes to: the profile folder, its Records and Backup folders,
    // the per-source folder under Backup, each bookmark file's folder, and the whole tree under a
    // folder source.
    static constexpr const char* kInRunFolders[] = {
        "profile/.corvonest-a1B2c3",
        "profile/Records/.corvonest-a1B2c3",
        "profile/Backup/.corvonest-a1B2c3",
        "profile/Backup/Firefox/.corvonest-a1B2c3",
        "firefox/.corvonest-a1B2c3",
        "Favorites/.corvonest-a1B2c3",
        "Favorites/News/Deep/.corvonest-a1B2c3",
        "export/.corvonest-a1B2c3",
    };
    // Each of these lies outside the folders above, or below them where a run does not write, so
    // its stale file must survive.
    static constexpr const char* kElsewhere[] = {
        ".corvonest-a1B2c3",              // above every folder of the run
        "firefox/sub/.corvonest-a1B2c3",  // below a bookmark file's folder
        "profile/Backup/Firefox/2024-01-01 09-00-00 AM/.corvonest-a1B2c3",  // in a finished copy
        "profile/Records/deeper/.corvonest-a1B2c3",
    };

    TempFolder folder;
    std::vector<SyncSource> sources;
};

TEST_F(RunLeftoversTest, RemovesStaleTemporariesFromTheFoldersARunWritesOnly) {
    // Nothing in `sources` names "profile/Backup/Firefox"; it is cleared as the backup folder's
    // subfolder that carries a source's name.
    RemoveRunLeftovers(folder / "profile/bookmarks.cbm", folder / "profile/Backup", sources);
    for (const char* name : kInRunFolders) {
        EXPECT_FALSE(PathExists(folder / name)) << name;
    }
    for (const char* name : kElsewhere) {
        EXPECT_TRUE(PathExists(folder / name)) << name;
    }
}

// The worker gets the same profile file, backup folder and sources as the direct call above, so
// the same leftovers must be gone once Run returns.
TEST_F(RunLeftoversTest, ARunStartsByRemovingThem) {
    RunOptions options;
    options.inCallerThread = true;
    options.quiet = true;
    options.backupFirst = false;
    SyncWorker worker(options, folder / "profile/bookmarks.cbm", folder / "profile/Backup",
                      nullptr);
    for (const SyncSource& source : sources) {
        worker.AddSource(source.kind, source.path, source.name, source.appPath);
    }
    worker.Run();
    // Checked first, so a run that stopped early cannot pass the removal checks by chance.
    EXPECT_EQ(worker.Outcome(), RunOutcome::Completed);
    for (const char* name : kInRunFolders) {
        EXPECT_FALSE(PathExists(folder / name)) << name;
    }
}

}  // namespace
