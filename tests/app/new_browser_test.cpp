// Tests of the add-browser wizard's checks: the kind and its program file, the bookmark
// location, the name, and the summary.
#include "app/new_browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/child_process.h"
#include "support/chromium_files.h"
#include "support/places_fixture.h"
#include "support/scoped_environment.h"

namespace {

using Programs = std::vector<std::string>;

// The CRLF pairs inside the text are part of the expected message, so they must match exactly.
constexpr char kNotFound[] =
    "Unable to locate the selected browser on this system.\r\n\r\nPlease verify the browser is "
    "installed then try again.";

// CheckBrowserType is given a finder and a chooser as callbacks, so each case decides what is
// "installed" and what the user picks, and no real program search happens.
TEST(NewBrowserTest, TypeCheckFindsTheProgramFile) {
    // One row per situation: the kind to check, what the finder returns, how the chooser answers,
    // and the result, message, appPath and whether the chooser was shown.
    struct Case {
        const char* what;
        BrowserType type;
        Programs found;
        std::optional<int> choice;  // the chooser's pick, nullopt for Cancel
        bool passed;
        std::string message;
        // appPath changes only when a program is settled on; every failing or program-less case
        // leaves it at "old".
        std::string appPath;  // afterwards, starting from "old"
        // The chooser is expected only when two or more programs are found; a single program is
        // taken without asking.
        bool asked;
    } const kCases[] = {
        {"no kind",
         BrowserType::None,
         {"/f"},
         0,
         false,
         "You must select a browser to continue.",
         "old",
         false},
        {"Internet Explorer needs none",
         BrowserType::InternetExplorer,
         {},
         0,
         true,
         "",
         "old",
         false},
        {"none found", BrowserType::Firefox, {}, 0, false, kNotFound, "old", false},
        {"one found", BrowserType::Mozilla, {"/a/seamonkey"}, 0, true, "", "/a/seamonkey", false},
        {"two found, second chosen",
         BrowserType::Netscape7,
         {"/a/n", "/b/n"},
         1,
         true,
         "",
         "/b/n",
         true},
        {"two found, chooser cancelled",
         BrowserType::Firefox,
         {"/a/f", "/b/f"},
         std::nullopt,
         false,
         "",
         "old",
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // These are reset on each pass, so one case's changes cannot leak into the next.
        std::string appPath = "old";
        bool asked = false;
        BrowserType searched = BrowserType::None;
        // The finder records the kind it was asked about, so the check below can confirm which
        // kind was searched.
        const auto find = [&](BrowserType type) {
            searched = type;
            return c.found;
        };
        // The chooser must receive exactly the finder's list; it answers with the picked entry by
        // index, or with nullopt to act as Cancel.
        const auto choose = [&](const Programs& programs) -> std::optional<std::string> {
            asked = true;
            EXPECT_EQ(programs, c.found);
            if (!c.choice) {
                return std::nullopt;
            }
            return programs[static_cast<size_t>(*c.choice)];
        };
        // In the cancelled case the check fails with an empty message, unlike the "none found"
        // case, which fails with kNotFound.
        const CheckResult result = CheckBrowserType(c.type, find, choose, appPath);
        EXPECT_EQ(result.passed, c.passed);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(appPath, c.appPath);
        EXPECT_EQ(asked, c.asked);
        // For kinds that IsNetscapeKind accepts, the search must have been made for that same
        // kind.
        if (IsNetscapeKind(c.type)) {
            EXPECT_EQ(searched, c.type);
        }
    }
}

TEST(NewBrowserTest, LocationCheck) {
    IsolatedHome home;
    // With FAVORITES unset, the "$FAVORITES$" token is expected to expand to the Favorites folder
    // under the home, as pathAfter shows for the first case.
    home.Environment().Unset("FAVORITES");
    const TempFolder& folder = home.Folder();
    // The home folder must exist before the check can create Favorites inside it, as asserted at
    // the end of the test.
    CreateFolderTree(home.Home());
    const std::string registered = folder.Write("ff/bookmarks.html", "<html>");
    const std::string other = folder.Write("ff2/bookmarks.html", "<html>");
    // This file sits next to the registered bookmarks.html and differs from it only in letter
    // case.
    const std::string upper = folder.Write("ff/Bookmarks.html", "<html>");
    CreateFolderTree(folder / "Favs");
    CreateFolderTree(folder / "real");
    // "linked" points at the ff folder, so linked/bookmarks.html reaches the registered file
    // through another path.
    ASSERT_EQ(symlink((folder / "ff").c_str(), (folder / "linked").c_str()), 0);
    // The registered browsers: a Firefox kind holding the ff file, and an Internet Explorer kind
    // holding the Favs folder; the taken cases must match these.
    const BrowserList browsers = {
        {1, "Firefox", BrowserType::Firefox, registered, "/ff"},
        {2, "Old IE", BrowserType::InternetExplorer, folder / "Favs", ""}};
    constexpr char kNoFolder[] = "The specified favorites folder does not exist.";
    constexpr char kNoFile[] = "The specified bookmarks.html file does not exist.";
    constexpr char kTaken[] = "The specified bookmarks are already synchronized with Corvonest.";
    const std::string favorites = home.Home() + "/Favorites";

    struct Case {
        BrowserType type;
        std::string path;
        std::string message;    // empty: passed
        std::string pathAfter;  // empty: unchanged
    } const kCases[] = {
        {BrowserType::InternetExplorer, "$FAVORITES$", "", favorites},
        {BrowserType::InternetExplorer, "$favorites$", kNoFolder, ""},
        {BrowserType::InternetExplorer, "", kNoFolder, ""},
        {BrowserType::InternetExplorer, folder / "missing", kNoFolder, ""},
        {BrowserType::InternetExplorer, registered, kNoFolder, ""},
        {BrowserType::InternetExplorer, folder / "real", "", ""},
        {BrowserType::InternetExplorer, folder / "Favs/../Favs/", kTaken, ""},
        {BrowserType::Firefox, folder / "ff/missing.html", kNoFile, ""},
        {BrowserType::Firefox, folder / "ff", kNoFile, ""},
        {BrowserType::Firefox, "", kNoFile, ""},
        {BrowserType::Firefox, other, "", ""},
        {BrowserType::Mozilla, folder / "ff2/../ff/bookmarks.html", kTaken, ""},
        {BrowserType::Netscape6, folder / "linked/bookmarks.html", kTaken, ""},
        // Letter case counts: another name is another file here.
        {BrowserType::Netscape7, upper, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        // The check may rewrite the path it is given, so each case works on its own copy.
        std::string path = c.path;
        const CheckResult result = CheckBookmarksLocation(c.type, path, browsers);
        EXPECT_EQ(result.passed, c.message.empty());
        EXPECT_EQ(result.message, c.message);
        // An empty pathAfter means the check must leave the path exactly as it was given.
        EXPECT_EQ(path, c.pathAfter.empty() ? c.path : c.pathAfter);
    }
    EXPECT_TRUE(FolderExists(favorites)) << "the default Favorites folder is made when asked for";
}

// The profiles of today's browsers: a folder stands for the file in it, a Chromium profile may
// not have written its Bookmarks yet, and a profile its browser holds is refused.
TEST(NewBrowserTest, LocationCheckOfChromiumAndFirefoxProfiles) {
    // Chrome's Default folder has a Bookmarks file, "Profile 1" has only Preferences, and "Profile
    // 2" is an empty folder; the cases show that a folder is accepted only if it holds one of
    // those two files.
    IsolatedHome home;
    const TempFolder& folder = home.Folder();
    const std::string chrome = folder.Write("chrome/Default/Bookmarks",
                                            testing_chromium::ChromiumFile({{"A", "http://a/"}}));
    folder.Write("chrome/Profile 1/Preferences", "{}");
    CreateFolderTree(folder / "chrome/Profile 2");
    const std::string registeredChrome = folder.Write(
        "brave/Default/Bookmarks", testing_chromium::ChromiumFile({{"B", "http://b/"}}));
    ASSERT_TRUE(CreateFolderTree(folder / "firefox/new"));
    // Each Firefox profile gets an empty places database built by the fixture; firefox/empty has
    // no database at all.
    ASSERT_TRUE(places_fixture::CreateEmpty(folder / "firefox/new/places.sqlite", 80));
    ASSERT_TRUE(CreateFolderTree(folder / "firefox/registered"));
    ASSERT_TRUE(places_fixture::CreateEmpty(folder / "firefox/registered/places.sqlite", 80));
    ASSERT_TRUE(CreateFolderTree(folder / "firefox/byfile"));
    ASSERT_TRUE(places_fixture::CreateEmpty(folder / "firefox/byfile/places.sqlite", 80));
    CreateFolderTree(folder / "firefox/empty");
    // The second Firefox is registered by its folder and the third by its places.sqlite file, so
    // the taken cases cover both ways round.
    const BrowserList browsers = {
        {1, "Brave", BrowserType::Chromium, registeredChrome, ""},
        {2, "Firefox", BrowserType::FirefoxPlaces, folder / "firefox/registered", ""},
        {3, "Firefox 2", BrowserType::FirefoxPlaces, folder / "firefox/byfile/places.sqlite", ""}};
    constexpr char kNoBookmarks[] = "The specified Bookmarks file does not exist.";
    constexpr char kNoPlaces[] = "The specified places.sqlite file does not exist.";
    constexpr char kTaken[] = "The specified bookmarks are already synchronized with Corvonest.";

    struct Case {
        BrowserType type;
        std::string path;
        std::string message;    // empty: passed
        std::string pathAfter;  // empty: unchanged
    } const kCases[] = {
        {BrowserType::Chromium, chrome, "", ""},
        {BrowserType::Chromium, folder / "chrome/Default", "", chrome},
        {BrowserType::Chromium, folder / "chrome/Profile 1", "",
         folder / "chrome/Profile 1/Bookmarks"},
        {BrowserType::Chromium, folder / "chrome/Profile 1/Bookmarks", "", ""},
        {BrowserType::Chromium, folder / "chrome/Profile 1/Other", kNoBookmarks, ""},
        {BrowserType::Chromium, folder / "chrome/Profile 2", kNoBookmarks, ""},
        {BrowserType::Chromium, folder / "chrome/Profile 2/Bookmarks", kNoBookmarks, ""},
        {BrowserType::Chromium, "", kNoBookmarks, ""},
        {BrowserType::Chromium, folder / "chrome/../brave/Default", kTaken, ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/new", "", ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/new/places.sqlite", "", ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/empty", kNoPlaces, ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/new/missing.sqlite", kNoPlaces, ""},
        {BrowserType::FirefoxPlaces, "", kNoPlaces, ""},
        // A profile folder and its database are the same bookmarks, whichever was registered.
        {BrowserType::FirefoxPlaces, folder / "firefox/registered/places.sqlite", kTaken, ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/registered/", kTaken, ""},
        {BrowserType::FirefoxPlaces, folder / "firefox/byfile", kTaken, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        const CheckResult result = CheckBookmarksLocation(c.type, path, browsers);
        EXPECT_EQ(result.passed, c.message.empty());
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(path, c.pathAfter.empty() ? c.path : c.pathAfter);
    }
}

TEST(NewBrowserTest, LocationCheckRefusesAProfileItsBrowserHolds) {
    IsolatedHome home;
    const TempFolder& folder = home.Folder();
    constexpr char kRunning[] =
        "The browser is running with these bookmarks.\r\n\r\nPlease close the browser then try "
        "again.";
    const std::string chrome = folder.Write("chrome/Default/Bookmarks",
                                            testing_chromium::ChromiumFile({{"A", "http://a/"}}));
    // The buffer is zeroed and gethostname is given one byte less than its size, so the name
    // always ends with a zero byte.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // SingletonLock lives in the user-data folder, the parent of Default, and points at
    // "host-pid"; using this test's own pid makes it name a process that is alive on this host.
    const std::string singletonLock = folder / "chrome/SingletonLock";
    ASSERT_EQ(symlink((std::string(host) + "-" + std::to_string(getpid())).c_str(),
                      singletonLock.c_str()),
              0);
    std::string path = chrome;
    // The list of registered browsers is empty, so only the lock can cause a refusal here.
    CheckResult result = CheckBookmarksLocation(BrowserType::Chromium, path, {});
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.message, kRunning);
    // The lock of a browser that has ended holds nothing.
    ASSERT_TRUE(RemoveFile(singletonLock));
    // The same host with a pid taken as belonging to no running process stands for a lock left
    // behind by a browser that has ended.
    ASSERT_EQ(symlink((std::string(host) + "-999999999").c_str(), singletonLock.c_str()), 0);
    EXPECT_TRUE(CheckBookmarksLocation(BrowserType::Chromium, path, {}).passed);

    // A .parentlock file that exists but that no process locks must not block the check.
    ASSERT_TRUE(CreateFolderTree(folder / "firefox"));
    ASSERT_TRUE(places_fixture::CreateEmpty(folder / "firefox/places.sqlite", 80));
    const std::string parentLock = folder / "firefox/.parentlock";
    folder.Write("firefox/.parentlock", "");
    path = folder / "firefox";
    EXPECT_TRUE(CheckBookmarksLocation(BrowserType::FirefoxPlaces, path, {}).passed)
        << "the file stays after Firefox exits";
    // The write lock is taken in a child process because a process never sees its own POSIX record
    // locks as conflicts; the zeroed flock, with l_start and l_len at 0, covers the whole file.
    ChildProcess firefox([&parentLock] {
        const int descriptor = open(parentLock.c_str(), O_RDWR);
        struct flock hold {};
        hold.l_type = F_WRLCK;
        hold.l_whence = SEEK_SET;
        return descriptor >= 0 && fcntl(descriptor, F_SETLK, &hold) == 0 ? 'y' : 'n';
    });
    // The check runs only after the child reports 'y', meaning its lock was granted.
    ASSERT_EQ(firefox.Answer(), 'y');
    result = CheckBookmarksLocation(BrowserType::FirefoxPlaces, path, {});
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.message, kRunning);
}

// Names are compared with letter case: "firefox" passes next to the registered "Firefox", and an
// empty name has a message of its own.
TEST(NewBrowserTest, NameCheck) {
    const BrowserList browsers = {{1, "Firefox", BrowserType::Firefox, "/a", ""}};
    struct Case {
        const char* name;
        const char* message;
    } const kCases[] = {
        {"", "No browser name was specified."},
        {"Firefox", "The specified browser name is not unique."},
        {"firefox", ""},
        {"Firefox 2", ""},
    };
    for (const Case& c : kCases) {
        const CheckResult result = CheckBrowserName(c.name, browsers);
        // A case passes exactly when its expected message is empty.
        EXPECT_EQ(result.passed, c.message[0] == '\0') << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
}

// The summary's lines are joined with CRLF, and the location is always prefixed with "...", even
// when it is short or empty.
TEST(NewBrowserTest, SummaryShowsTheEndOfTheLocation) {
    EXPECT_EQ(NewBrowserSummary("Work", BrowserType::Firefox, "/home/ab/F"),
              "Browser bookmarks to add:\r\n   Description: Work\r\n   Browser: Firefox\r\n   "
              "Bookmarks: .../home/ab/F");

    // At 40 bytes this path is longer than what is shown: the expected text keeps the last 30
    // characters, which is substr(10).
    const std::string forty = "home/someone/.mozilla/firefox/ab.default";
    ASSERT_EQ(forty.size(), 40u);
    // These cases count characters rather than bytes: 30 characters (31 bytes) are shown whole, a
    // 31st leading "a" is dropped, and a trailing two-byte character is never split.
    const std::string e = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string path;
        std::string shown;
    } const kCases[] = {
        {forty, "..." + forty.substr(10)},
        {"/home/ab/F", ".../home/ab/F"},
        {"", "..."},
        {e + std::string(29, 'x'), "..." + e + std::string(29, 'x')},
        {"a" + e + std::string(29, 'x'), "..." + e + std::string(29, 'x')},
        {std::string(29, 'x') + e, "..." + std::string(29, 'x') + e},
    };
    for (const Case& c : kCases) {
        const std::string summary = NewBrowserSummary("N", BrowserType::Mozilla, c.path);
        const size_t at = summary.find("Bookmarks: ");
        ASSERT_NE(at, std::string::npos);
        // Adding 11 skips "Bookmarks: ", leaving only the shown location.
        EXPECT_EQ(summary.substr(at + 11), c.shown) << c.path;
    }
}

}  // namespace
