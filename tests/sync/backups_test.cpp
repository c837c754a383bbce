// Tests of BackupAll and BackupSource on real files: generations, pruning, names and failures.
#include "sync/backups.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/child_process.h"
#include "support/places_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// Small contents for each kind of source; copies are compared byte for byte with them, and
// kShortcut keeps Windows line ends.
constexpr char kBookmarks[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL><p>\n";
constexpr char kShortcut[] = "[InternetShortcut]\r\nURL=http://example.com/\r\n";
constexpr char kChromiumBookmarks[] = "{\n   \"version\": 1\n}\n";

// Sorted byte by byte so results do not depend on listing order; a space sorts before a dot, which
// puts "<stamp> 2.html" ahead of "<stamp>.html".
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class BackupsTest : public ::testing::Test {
protected:
    // Every test starts with a Netscape file, a Chromium file and a Favorites folder with a
    // subfolder; root itself is not made here.
    BackupsTest() {
        bookmarks = folder.Write("firefox/bookmarks.html", kBookmarks);
        chromium = folder.Write("chromium/Default/Bookmarks", kChromiumBookmarks);
        folder.Write("Favorites/a.url", kShortcut);
        folder.Write("Favorites/Sub/b.url", kShortcut);
        favorites = folder / "Favorites";
    }

    // One run's backups: the list, then a Netscape file, a Favorites folder and a Chromium file.
    bool Generation(const std::string& stamp, int numBackups) {
        // BackupAll writes and prunes the list before the three copies are made; only its result
        // is returned, since the tests that need BackupSource's results call it directly.
        bool listed = BackupAll(root, stamp, numBackups, Message());
        BackupSource(root, BrowserType::Mozilla, bookmarks, "Firefox", stamp, Log());
        BackupSource(root, BrowserType::InternetExplorer, favorites, "Explorer", stamp, Log());
        BackupSource(root, BrowserType::Chromium, chromium, "Chromium", stamp, Log());
        return listed;
    }

    // Message collects BackupAll's messages and Log collects BackupSource's lines; most tests
    // expect both to stay empty.
    std::function<void(const std::string&)> Message() {
        return [this](const std::string& text) { messages.push_back(text); };
    }
    std::function<void(const std::string&)> Log() {
        return [this](const std::string& line) { lines.push_back(line); };
    }

    TempFolder folder;
    std::string root = folder / "profile/Backup";
    std::string bookmarks;
    std::string chromium;
    std::string favorites;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
};

TEST_F(BackupsTest, FourthGenerationPrunesTheOldestFromEverySourceFolder) {
    // A browser removed since: its folder is still pruned by stamp.
    folder.Write("profile/Backup/Removed/2024-01-01 09-00-00 AM.html", kBookmarks);
    const char* stamps[] = {"2024-01-01 09-00-00 AM", "2024-01-01 10-00-00 AM",
                            "2024-01-01 11-00-00 AM", "2024-01-01 12-00-00 PM"};
    for (const char* stamp : stamps) {
        // With three kept, the fourth run drops the first stamp: 9 AM leaves the list and its
        // copies go from every folder.
        ASSERT_TRUE(Generation(stamp, 3));
    }

    EXPECT_EQ(folder.Read("profile/Backup/backup.log"),
              "2024-01-01 10-00-00 AM\n2024-01-01 11-00-00 AM\n2024-01-01 12-00-00 PM\n");
    // Each kind is named its own way: a Netscape copy ends in .html, a Chromium copy in .json, and
    // a Favorites copy is a folder named by the stamp alone.
    EXPECT_EQ(Names(root + "/Firefox"), (std::vector<std::string>{"2024-01-01 10-00-00 AM.html",
                                                                  "2024-01-01 11-00-00 AM.html",
                                                                  "2024-01-01 12-00-00 PM.html"}));
    EXPECT_EQ(Names(root + "/Explorer"),
              (std::vector<std::string>{"2024-01-01 10-00-00 AM", "2024-01-01 11-00-00 AM",
                                        "2024-01-01 12-00-00 PM"}));
    EXPECT_EQ(Names(root + "/Chromium"), (std::vector<std::string>{"2024-01-01 10-00-00 AM.json",
                                                                   "2024-01-01 11-00-00 AM.json",
                                                                   "2024-01-01 12-00-00 PM.json"}));
    EXPECT_EQ(folder.Read("profile/Backup/Chromium/2024-01-01 12-00-00 PM.json"),
              kChromiumBookmarks);
    EXPECT_TRUE(Names(root + "/Removed").empty());
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/2024-01-01 12-00-00 PM.html"), kBookmarks);
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/2024-01-01 12-00-00 PM/Sub/b.url"), kShortcut);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(lines.empty());
}

// lstat does not follow a link; 0 stands for a missing path, which the test rules out before
// comparing.
ino_t InodeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(BackupsTest, UnchangedFilesShareTheCopyOfTheLatestGenerationUntilPruned) {
    const std::string first = "2024-01-01 09-00-00 AM", second = "2024-01-01 10-00-00 AM";
    ASSERT_TRUE(Generation(first, 2));
    // Changed, and the same size: only the bytes tell.
    folder.Write("Favorites/a.url", "[InternetShortcut]\r\nURL=http://example.org/\r\n");
    folder.Write("Favorites/New/c.url", kShortcut);
    // The second run sees b.url, the Netscape file and the Chromium file unchanged, and a.url and
    // New/c.url new or changed.
    ASSERT_TRUE(Generation(second, 2));

    struct Case {
        std::string copy;
        bool shared;
    } kCases[] = {
        {"Explorer/@/Sub/b.url", true}, {"Firefox/@.html", true},        {"Chromium/@.json", true},
        {"Explorer/@/a.url", false},    {"Explorer/@/New/c.url", false},
    };
    // copy is taken by value so the table's string stays as it is; "Firefox/@.html" with the
    // second stamp becomes root + "/Firefox/2024-01-01 10-00-00 AM.html".
    auto at = [this](std::string copy, const std::string& stamp) {
        return root + "/" + copy.replace(copy.find('@'), 1, stamp);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.copy);
        const ino_t inode = InodeOf(at(c.copy, second));
        ASSERT_NE(inode, 0u);
        // The same inode under both generations means one file with two names, a hard link rather
        // than a second copy.
        EXPECT_EQ(inode == InodeOf(at(c.copy, first)), c.shared);
    }
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/" + first + "/a.url"), kShortcut);
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/" + second + "/a.url"),
              "[InternetShortcut]\r\nURL=http://example.org/\r\n");

    // Pruning the older generation leaves the newer one whole.
    ASSERT_TRUE(Generation("2024-01-01 11-00-00 AM", 1));
    // Keeping one, the 11 AM run prunes both earlier stamps; the files it shared with them must
    // still read back whole.
    EXPECT_FALSE(PathExists(root + "/Explorer/" + first));
    EXPECT_FALSE(PathExists(root + "/Explorer/" + second));
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/2024-01-01 11-00-00 AM/Sub/b.url"), kShortcut);
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/2024-01-01 11-00-00 AM.html"), kBookmarks);
    struct stat info;
    ASSERT_EQ(lstat((root + "/Firefox/2024-01-01 11-00-00 AM.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u) << "the pruned generations' names are gone";
    EXPECT_TRUE(lines.empty());
}

TEST_F(BackupsTest, PlacesDatabaseIsCopiedAsADatabaseAndPrunedLikeTheOthers) {
    const std::string profile = folder / "firefox/abcd.default";
    ASSERT_TRUE(CreateFolderTree(profile));
    ASSERT_TRUE(places_fixture::CreateEmpty(profile + "/places.sqlite", 86));
    // Keeping one, the second run prunes the first and leaves a single .sqlite copy; the query
    // then reads a row from it, so the copy opens as a database.
    for (const char* stamp : {"2024-01-01 09-00-00 AM", "2024-01-01 10-00-00 AM"}) {
        ASSERT_TRUE(BackupAll(root, stamp, 1, Message()));
        BackupSource(root, BrowserType::FirefoxPlaces, profile, "Places", stamp, Log());
    }
    EXPECT_EQ(Names(root + "/Places"), std::vector<std::string>{"2024-01-01 10-00-00 AM.sqlite"});
    EXPECT_EQ(places_fixture::Query(root + "/Places/2024-01-01 10-00-00 AM.sqlite",
                                    "SELECT guid FROM moz_bookmarks WHERE id = 2"),
              "menu________\n");
    EXPECT_TRUE(lines.empty());
}

TEST_F(BackupsTest, NoBackupsKeptLeavesAnEmptyListAndTheCopies) {
    // BackupAll runs before the copies, so keeping zero writes an empty list, yet this run's
    // copies, made afterwards, stay.
    ASSERT_TRUE(Generation("2024-01-01 09-00-00 AM", 0));
    EXPECT_TRUE(PathExists(root + "/backup.log"));
    EXPECT_EQ(folder.Read("profile/Backup/backup.log"), "");
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/2024-01-01 09-00-00 AM.html"), kBookmarks);
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/2024-01-01 09-00-00 AM/a.url"), kShortcut);
}

TEST_F(BackupsTest, SameStampGetsNumberedCopiesThatPruningLeavesAlone) {
    const std::string stamp = "2024-01-01 09-00-00 AM";
    for (int run = 0; run < 3; ++run) {
        // A stamp already used gets " 2", then " 3", for its later copies.
        ASSERT_TRUE(Generation(stamp, 30));
    }
    EXPECT_EQ(Names(root + "/Firefox"),
              (std::vector<std::string>{stamp + " 2.html", stamp + " 3.html", stamp + ".html"}));
    EXPECT_EQ(Names(root + "/Explorer"),
              (std::vector<std::string>{stamp, stamp + " 2", stamp + " 3"}));

    // Keeping one, the 10 AM run removes the copies named exactly after the old stamp; the
    // numbered ones stay.
    ASSERT_TRUE(Generation("2024-01-01 10-00-00 AM", 1));
    EXPECT_EQ(folder.Read("profile/Backup/backup.log"), "2024-01-01 10-00-00 AM\n");
    EXPECT_EQ(Names(root + "/Firefox"),
              (std::vector<std::string>{stamp + " 2.html", stamp + " 3.html",
                                        "2024-01-01 10-00-00 AM.html"}));
    EXPECT_EQ(Names(root + "/Explorer"),
              (std::vector<std::string>{stamp + " 2", stamp + " 3", "2024-01-01 10-00-00 AM"}));
}

TEST_F(BackupsTest, FavoritesPlaceholderCopiesTheUsersFavorites) {
    ScopedEnvironment environment;
    // HOME points into the temporary folder, so "$FAVORITES$" resolves to the Favorites folder
    // made there.
    environment.Set("HOME", folder / "home");
    folder.Write("home/Favorites/News/c.url", kShortcut);
    BackupSource(root, BrowserType::InternetExplorer, "$FAVORITES$", "Explorer",
                 "2024-01-01 09-00-00 AM", Log());
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/2024-01-01 09-00-00 AM/News/c.url"), kShortcut);
    EXPECT_TRUE(lines.empty());
}

TEST_F(BackupsTest, OtherKindLogsThatItIsUnknownAndCopiesNothing) {
    std::string bookset = folder.Write("export.xml", "<bookset/>");
    // BooksetFile is a kind BackupSource does not copy: it logs one line, yet still makes the
    // source's folder, which is left empty.
    BackupSource(root, BrowserType::BooksetFile, bookset, "Bookset", "2024-01-01 09-00-00 AM",
                 Log());
    EXPECT_EQ(lines, std::vector<std::string>{"Unable to detect the browser type."});
    EXPECT_TRUE(IsRealFolder(root + "/Bookset"));
    EXPECT_TRUE(Names(root + "/Bookset").empty());
}

TEST_F(BackupsTest, SourceNameNeverLeavesTheBackupFolder) {
    // Each name becomes one folder name under root: "../x" gives "x", "a/b" gives "ab", ".", ".."
    // and "" give "_", and a leading dot is dropped.
    struct Case {
        const char* name;
        const char* folderName;
    } kCases[] = {
        {"../x", "x"}, {"a/b", "ab"}, {"..", "_"}, {".", "_"}, {"", "_"}, {".hidden", "hidden"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BackupSource(root, BrowserType::Mozilla, bookmarks, c.name, "2024-01-01 09-00-00 AM",
                     Log());
        EXPECT_EQ(folder.Read(std::string("profile/Backup/") + c.folderName +
                              "/2024-01-01 09-00-00 AM.html"),
                  kBookmarks);
    }
    // profile holding only Backup shows that no name led to a write beside the backup folder.
    EXPECT_EQ(Names(folder / "profile"), std::vector<std::string>{"Backup"});
    EXPECT_EQ(Names(root), (std::vector<std::string>{"_", "ab", "hidden", "x"}));
}

TEST_F(BackupsTest, StampsThatAreNotPlainNamesAreDroppedUntouched) {
    // Each would name something outside a source folder's own generations.
    folder.Write("profile/keep.html", "outside");
    folder.Write("profile/Backup/outside/keep.txt", "sibling");
    folder.Write("profile/Backup/Firefox/a/b.html", "deeper");
    folder.Write("profile/Backup/Firefox/old.html", kBookmarks);
    // The list holds five entries that are not plain names and one, "old", that is; keeping one,
    // only "old" is pruned, deleting Firefox/old.html, while the others leave the list and nothing
    // they name is deleted.
    folder.Write("profile/Backup/backup.log", "..\n.\n../../keep\n../outside\na/b\nold\n");

    ASSERT_TRUE(BackupAll(root, "new", 1, Message()));
    EXPECT_EQ(folder.Read("profile/Backup/backup.log"), "new\n");
    EXPECT_FALSE(PathExists(root + "/Firefox/old.html"));
    EXPECT_EQ(folder.Read("profile/keep.html"), "outside");
    EXPECT_EQ(folder.Read("profile/Backup/outside/keep.txt"), "sibling");
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/a/b.html"), "deeper");
}

TEST_F(BackupsTest, ListThatCannotBeWrittenSaysSoAndFails) {
    // A folder in the place of backup.log makes writing the list fail; BackupAll reports it
    // through Message and returns false, while Generation still makes the copies.
    ASSERT_TRUE(CreateFolderTree(root + "/backup.log"));
    EXPECT_FALSE(Generation("2024-01-01 09-00-00 AM", 3));
    EXPECT_EQ(messages, std::vector<std::string>{"This sucks!"});
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/2024-01-01 09-00-00 AM.html"), kBookmarks)
        << "the copies are made all the same";
}

TEST_F(BackupsTest, CopyThatCannotBeMadeIsReportedAndLeavesNothing) {
    const std::string stamp = "2024-01-01 09-00-00 AM";
    ASSERT_EQ(mkfifo((folder / "fifo.html").c_str(), 0600), 0);
    const std::string huge = folder.Write("huge.html", "");
    // truncate lengthens the empty file to one byte past kMaxFileBytes without writing its bytes.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(kMaxFileBytes) + 1), 0);
    // BackupSource's result is true for a copy made and for a missing source, and false for a pipe
    // or a file over the limit; in each case only the listed names may be in the source's folder.
    struct Case {
        const char* what;
        BrowserType kind;
        std::string path;
        bool reported;
        std::vector<std::string> copies;
    } const kCases[] = {
        {"a bookmark file", BrowserType::Mozilla, bookmarks, true, {stamp + ".html"}},
        {"a Favorites folder", BrowserType::InternetExplorer, favorites, true, {stamp}},
        {"a missing bookmark file: nothing to copy",
         BrowserType::Firefox,
         folder / "missing.html",
         true,
         {}},
        {"a pipe", BrowserType::Mozilla, folder / "fifo.html", false, {}},
        {"a file over the size limit", BrowserType::Mozilla, huge, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BackupSource(root, c.kind, c.path, c.what, stamp, Log()), c.reported);
        std::vector<std::string> all;
        // directory_iterator lists dot-named entries too and throws when the folder is missing, so
        // each case also requires that BackupSource made the source's folder.
        for (const auto& entry : std::filesystem::directory_iterator(JoinPath(root, c.what))) {
            all.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(all, c.copies) << "no hidden temporary is left either";
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(BackupsTest, RunKilledMidCopyLeavesNoPartialGenerationAndNoLeftoverAfterACleanup) {
    const std::string stamp = "2024-01-01 09-00-00 AM";
    folder.Write("Favorites/big.url", std::string(100000, 'x'));
    folder.Write("firefox/bookmarks.html", std::string(100000, 'x'));
    for (BrowserType kind : {BrowserType::InternetExplorer, BrowserType::Mozilla}) {
        SCOPED_TRACE(BrowserTypeNumber(kind));
        // The kernel kills the copier at the file-size limit, half-way through the copy.
        ChildProcess copier([&] {
            // The limit of 65536 bytes lies below the 100000-byte files, so writing past it raises
            // SIGXFSZ, whose default action ends the copier mid-file; 'c' is returned only if it
            // survives.
            rlimit limited{65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limited);
            BackupSource(root, kind, kind == BrowserType::InternetExplorer ? favorites : bookmarks,
                         "Browser", stamp, Log());
            return 'c';
        });
        EXPECT_EQ(copier.Answer(), 0) << "the copier did not die";
    }
    // Nothing under the generation's real name shows that a copy gets that name only once it is
    // complete.
    EXPECT_TRUE(Names(root + "/Browser").empty()) << "no generation under its real name";
    // The cutoff one second ahead puts the leftovers of both killed runs before it; the expected
    // count, 2, is one per run, and the folder is empty afterwards.
    EXPECT_EQ(RemoveStaleTemporaries(root, std::chrono::system_clock::now() + 1s, 1), 2);
    EXPECT_TRUE(std::filesystem::is_empty(root + "/Browser"));
}

TEST_F(BackupsTest, GenerationCutShortBeforeAnyCopyLeavesTheList) {
    ASSERT_TRUE(Generation("2024-01-01 09-00-00 AM", 3));
    // This list entry gets no copies; the later runs keep three stamps that have copies, so 10 AM
    // is dropped and 9 AM survives instead of being pruned.
    ASSERT_TRUE(BackupAll(root, "2024-01-01 10-00-00 AM", 3, Message()));  // then killed
    ASSERT_TRUE(Generation("2024-01-01 11-00-00 AM", 3));
    ASSERT_TRUE(Generation("2024-01-01 12-00-00 PM", 3));
    EXPECT_EQ(folder.Read("profile/Backup/backup.log"),
              "2024-01-01 09-00-00 AM\n2024-01-01 11-00-00 AM\n2024-01-01 12-00-00 PM\n")
        << "three generations with copies are kept";
    EXPECT_EQ(Names(root + "/Firefox"), (std::vector<std::string>{"2024-01-01 09-00-00 AM.html",
                                                                  "2024-01-01 11-00-00 AM.html",
                                                                  "2024-01-01 12-00-00 PM.html"}));
}

}  // namespace

// Checks BackupSource's result for every kind: true when a copy was made or there was nothing to
// copy, false when the source could not be read or the source's folder could not be made.
TEST_F(BackupsTest, CopyThatCannotBeMadeIsReported) {
    const std::string stamp = "2024-01-01 09-00-00 AM";
    const std::string places = folder / "firefox/abcd.default";
    ASSERT_TRUE(CreateFolderTree(places));
    ASSERT_TRUE(places_fixture::CreateEmpty(places + "/places.sqlite", 80));
    const std::string notADatabase = folder.Write("firefox/broken/places.sqlite", kBookmarks);
    struct Case {
        const char* what;
        BrowserType kind;
        std::string source;
        std::string name;
        bool copied;
    } const kCases[] = {
        {"a bookmark file", BrowserType::Mozilla, bookmarks, "Firefox", true},
        {"a Favorites folder", BrowserType::InternetExplorer, favorites, "Explorer", true},
        {"a bookmark file not made yet: nothing to copy", BrowserType::Mozilla,
         folder / "new/bookmarks.html", "New", true},
        {"a bookmark file that cannot be read", BrowserType::Mozilla, folder / "Favorites", "Odd",
         false},
        {"a file where the copy's folder goes", BrowserType::Mozilla, bookmarks, "Blocked", false},
        {"a file where the Favorites copy's folder goes", BrowserType::InternetExplorer, favorites,
         "Blocked", false},
        {"a Chromium file", BrowserType::Chromium, chromium, "Chromium", true},
        {"a Chromium file that cannot be read", BrowserType::Chromium, folder / "Favorites", "Odd",
         false},
        {"a file where the Chromium copy's folder goes", BrowserType::Chromium, chromium, "Blocked",
         false},
        {"a places database", BrowserType::FirefoxPlaces, places, "Places", true},
        {"a Firefox profile without a database yet: nothing to copy", BrowserType::FirefoxPlaces,
         folder / "firefox/new", "New", true},
        {"a places database that is not one", BrowserType::FirefoxPlaces, notADatabase, "Odd",
         false},
        {"a file where the places copy's folder goes", BrowserType::FirefoxPlaces, places,
         "Blocked", false},
    };
    // A plain file named Blocked sits where the folder of a source named Blocked would be made, so
    // every Blocked case fails.
    folder.Write("profile/Backup/Blocked", "in the way");
    for (const Case& c : kCases) {
        EXPECT_EQ(BackupSource(root, c.kind, c.source, c.name, stamp, Log()), c.copied) << c.what;
    }
    EXPECT_EQ(folder.Read("profile/Backup/Firefox/" + stamp + ".html"), kBookmarks);
    EXPECT_EQ(folder.Read("profile/Backup/Explorer/" + stamp + "/Sub/b.url"), kShortcut);
    EXPECT_EQ(folder.Read("profile/Backup/Chromium/" + stamp + ".json"), kChromiumBookmarks);
    EXPECT_EQ(places_fixture::Query(root + "/Places/" + stamp + ".sqlite",
                                    "SELECT guid FROM moz_bookmarks WHERE id = 1"),
              "root________\n");
    EXPECT_TRUE(Names(root + "/New").empty());
    // The three failing Odd cases share one folder, which must end up empty.
    EXPECT_TRUE(Names(root + "/Odd").empty()) << "nothing half made is left";
    EXPECT_TRUE(lines.empty());
}

TEST(BackupStampTest, IsTheLocalTimeInItsFixedForm) {
    const std::string stamp = BackupStamp();
    // "2024-01-01 09-00-00 AM" is 22 characters, with dashes at 4 and 7 in the date and at 13 and
    // 16 in the time, the form these checks expect.
    ASSERT_EQ(stamp.size(), 22u) << stamp;
    for (size_t i : {4u, 7u, 13u, 16u}) {
        EXPECT_EQ(stamp[i], '-') << stamp;
    }
    EXPECT_TRUE(stamp.ends_with(" AM") || stamp.ends_with(" PM")) << stamp;
}
