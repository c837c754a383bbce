// Synchronisations of a Firefox places database with a Chromium Bookmarks file, a bookmarks.html
// and a Favorites folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/run_controller.h"
#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/child_process.h"
#include "support/chromium_files.h"
#include "support/places_fixture.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"

namespace {

using Strings = std::vector<std::string>;
namespace fixture = places_fixture;

// An address without a scheme: the Netscape file and the Favorites folder keep it.
constexpr char kUnholdable[] = "no.scheme.example";

// The file is read in binary, so the comparisons are byte for byte; a file that cannot be opened
// reads as an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every row of the database that a run may change.
std::string Rows(const std::string& places) {
    // The result of all five queries is compared as one text; ordering the first two tables by id
    // keeps the text the same between runs that change nothing.
    return fixture::Query(places,
                          "SELECT * FROM moz_bookmarks ORDER BY id; SELECT * FROM moz_places "
                          "ORDER BY id; SELECT * FROM moz_keywords; SELECT * FROM moz_origins;"
                          "SELECT * FROM moz_bookmarks_deleted");
}

// Four sources are registered: a Firefox places profile, a Netscape-style bookmarks.html, the
// Favorites folder through the "$FAVORITES$" token, and a Chromium Bookmarks file, each starting
// with different links.
class PlacesSyncTest : public ::testing::Test {
protected:
    PlacesSyncTest() {
        // The profile folder holds the bookset file and the Backup folder that each Sync passes to
        // the controller.
        CreateFolderTree(home.Folder() / "profile");
        CreateFolderTree(firefoxProfile);
        CreateFolderTree(favorites);
        // The fixture's places database starts with 14 links, as the first test asserts.
        EXPECT_TRUE(fixture::CreateFromFirefox(places));
        home.Folder().Write("other/bookmarks.html",
                            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                            "    <DT><A HREF=\"https://html.example/\">From the file</A>\n"
                            "    <DT><H3>Shared</H3>\n    <DL><p>\n"
                            "        <DT><A HREF=\"https://shared.example/\">Shared link</A>\n"
                            "    </DL><p>\n"
                            "    <DT><A HREF=\"" +
                                std::string(kUnholdable) +
                                "\">Neither browser holds it</A>\n"
                                "</DL><p>\n");
        home.Folder().Write("home/Favorites/Favorite.url",
                            "[InternetShortcut]\r\nURL=https://favorite.example/\r\n");
        browsers.push_back({1, "Places", BrowserType::FirefoxPlaces, firefoxProfile, ""});
        browsers.push_back({2, "Netscape", BrowserType::Firefox, html, ""});
        browsers.push_back({3, "Explorer", BrowserType::InternetExplorer, "$FAVORITES$", ""});
        home.Folder().Write(
            "chromium/Default/Bookmarks",
            testing_chromium::ChromiumFile(
                {{"On the bar", "https://bar.example/"}},
                {{"Chromium", "https://chromium.example/"}, {"Gone", "https://gone.example/"}}));
        browsers.push_back({4, "Chromium", BrowserType::Chromium, chromium, ""});
        // With this set, the deletions made in one source are expected to spread to the others, as
        // the first test checks.
        settings.MissingAsDeleted = true;
    }

    // A new controller is built for every run, so each run starts from what is on disk: the
    // bookset, the backup folder and the sources.
    RunOutcome Sync() {
        RunController controller(host, settings, browsers, home.Folder() / "profile/bookmarks.cbm",
                                 home.Folder() / "profile/Backup");
        EXPECT_TRUE(controller.StartSync(true));
        return controller.LastRunOutcome();
    }

    // Each source is loaded into a fresh tree and flattened to its sorted URLs, so folder
    // structure and order do not matter, while duplicates still count.
    Strings Urls(BrowserType kind, const std::string& path) const {
        BookmarkNode root;
        testing_trees::FakeRun run(&root);
        EXPECT_TRUE(LoadBookmarks(kind, path, root, run)) << path;
        Strings urls;
        Collect(root, urls);
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    // Recursion goes into every folder-kind node, and every other node counts as a link.
    static void Collect(const BookmarkNode& folder, Strings& urls) {
        for (const BookmarkNode* n = folder.FirstChild(); n; n = n->NextSibling()) {
            if (IsFolderKind(n->Kind())) {
                Collect(*n, urls);
            } else {
                urls.push_back(n->Url());
            }
        }
    }

    // Every source's links are `expected`, but for the one address that Firefox and Chromium
    // cannot hold.
    void ExpectEverywhere(Strings expected) {
        EXPECT_EQ(Urls(BrowserType::Firefox, html), expected);
        EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), expected);
        // Here `expected` must contain kUnholdable, because the result of find is erased without
        // checking it.
        expected.erase(std::find(expected.begin(), expected.end(), kUnholdable));
        EXPECT_EQ(Urls(BrowserType::FirefoxPlaces, firefoxProfile), expected);
        EXPECT_EQ(Urls(BrowserType::Chromium, chromium), expected);
        EXPECT_TRUE(fixture::Consistent(places));
    }

    // Links that came without a date get one in Firefox, and the Favorites folder names the
    // toolbar folder "Links": the run after a change carries that to the others. From then on a
    // run changes nothing anywhere.
    void ExpectSettled() {
        // This first run carries the dates and the "Links" name to the other sources; only the two
        // runs after it must change nothing.
        ASSERT_EQ(Sync(), RunOutcome::Completed);
        const std::string rows = Rows(places);
        const std::string file = FileBytes(html);
        const std::string bookmarks = FileBytes(chromium);
        const std::string bookset = FileBytes(home.Folder() / "profile/bookmarks.cbm");
        const Strings shortcuts = Urls(BrowserType::InternetExplorer, favorites);
        // Only the log lines of the two later runs are searched for "Deleting missing links...".
        const size_t linesBefore = host.Lines().size();
        // Two further runs are made so that a change that flips back and forth between runs would
        // also show up.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(Sync(), RunOutcome::Completed);
            EXPECT_EQ(Rows(places), rows);
            EXPECT_EQ(FileBytes(html), file);
            EXPECT_EQ(FileBytes(chromium), bookmarks);
            EXPECT_EQ(FileBytes(home.Folder() / "profile/bookmarks.cbm"), bookset);
            EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), shortcuts);
        }
        const Strings lines = host.Lines();
        EXPECT_EQ(std::find(lines.begin() + static_cast<ptrdiff_t>(linesBefore), lines.end(),
                            "Deleting missing links..."),
                  lines.end());
    }

    IsolatedHome home;
    std::string firefoxProfile = home.Folder() / "firefox/abcd.default-esr";
    std::string places = firefoxProfile + "/places.sqlite";
    std::string html = home.Folder() / "other/bookmarks.html";
    std::string chromium = home.Folder() / "chromium/Default/Bookmarks";
    std::string favorites = home.Home() + "/Favorites";
    AppSettings settings;
    BrowserList browsers;
    RecordingHost host;
};

TEST_F(PlacesSyncTest, AdditionsAndDeletionsSpreadAndNothingChurns) {
    const Strings fromFirefox = Urls(BrowserType::FirefoxPlaces, firefoxProfile);
    // Syncing adds seven links to these 14: the file and the Favorites folder hold all 21, while
    // Firefox and Chromium hold the 20 that leave out kUnholdable.
    ASSERT_EQ(fromFirefox.size(), 14u);
    ASSERT_EQ(Sync(), RunOutcome::Completed);
    Strings all = fromFirefox;
    all.insert(all.end(), {"https://bar.example/", "https://chromium.example/",
                           "https://favorite.example/", "https://gone.example/",
                           "https://html.example/", "https://shared.example/", kUnholdable});
    std::sort(all.begin(), all.end());
    ExpectEverywhere(all);
    ExpectSettled();

    // Firefox deletes "Mail" (its page keeps nothing else), Chromium deletes "Gone", the file and
    // the Favorites folder each gain a link.
    ASSERT_TRUE(fixture::Execute(
        places,
        "DELETE FROM moz_bookmarks WHERE fk = (SELECT id FROM moz_places WHERE url = "
        "'mailto:someone@example.org');"
        "UPDATE moz_bookmarks SET position = position - 1 WHERE parent = 2 AND position > 8;"
        "UPDATE moz_places SET foreign_count = 0 WHERE url = 'mailto:someone@example.org';"));
    WriteFileAtomically(
        chromium, testing_chromium::WithoutLinksTo(FileBytes(chromium), "https://gone.example/"));
    std::string text = FileBytes(html);
    // The search starts at the Shared heading, so the <DL><p> found opens that folder's list;
    // adding 8, the length of "<DL><p>\n", puts the new link first inside it.
    const size_t shared = text.find("<DL><p>\n", text.find(">Shared</H3>\n"));
    ASSERT_NE(shared, std::string::npos);
    text.insert(shared + 8, "        <DT><A HREF=\"https://later.example/\">Later</A>\n");
    WriteFileAtomically(html, text);
    home.Folder().Write("home/Favorites/Added.url",
                        "[InternetShortcut]\r\nURL=https://added.example/\r\n");
    ASSERT_EQ(Sync(), RunOutcome::Completed);
    for (const char* deleted : {"mailto:someone@example.org", "https://gone.example/"}) {
        all.erase(std::find(all.begin(), all.end(), deleted));
    }
    all.insert(all.end(), {"https://later.example/", "https://added.example/"});
    std::sort(all.begin(), all.end());
    ExpectEverywhere(all);
    const Strings lines = host.Lines();
    // Each deletion must be logged exactly once, not once for each source it is removed from.
    for (const char* line : {"- Mail (link:mailto:someone@example.org) Deleted.",
                             "- Gone (link:https://gone.example/) Deleted."}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
    // The new link went into the folder the file put it in, in Firefox too.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT p.title FROM moz_bookmarks b JOIN moz_places h ON h.id = "
                             "b.fk JOIN moz_bookmarks p ON p.id = b.parent WHERE h.url = "
                             "'https://later.example/'"),
              "Shared\n");
    ExpectSettled();
}

TEST_F(PlacesSyncTest, BackupIsADatabaseOfItsOwn) {
    // With BackupOnSync set, exactly one .sqlite copy is expected in Backup/Places.
    settings.BackupOnSync = true;
    ASSERT_EQ(Sync(), RunOutcome::Completed);
    const std::vector<FolderEntry> copies =
        ListFolderEntries(home.Folder() / "profile/Backup/Places");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].name.substr(copies[0].name.size() - 7), ".sqlite");
    // The run adds seven links, so a copy holding 14 must have been taken before the run changed
    // anything.
    EXPECT_EQ(Urls(BrowserType::FirefoxPlaces, copies[0].path).size(), 14u)
        << "the copy holds the database as it was before the run";
}

TEST_F(PlacesSyncTest, RunningFirefoxIsAskedToCloseAndARefusedDatabaseProtectsEverything) {
    ASSERT_EQ(Sync(), RunOutcome::Completed);
    ExpectSettled();
    const std::string rows = Rows(places);
    const std::string file = FileBytes(html);
    {
        const std::string lock = firefoxProfile + "/.parentlock";
        ChildProcess firefox([&lock] {
            const int descriptor = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
            struct flock hold {};
            hold.l_type = F_WRLCK;
            hold.l_whence = SEEK_SET;
            return descriptor >= 0 && fcntl(descriptor, F_SETLK, &hold) == 0 ? 'y' : 'n';
        });
        ASSERT_EQ(firefox.Answer(), 'y');
        // Two answers are scripted in order, and the run must ask exactly two questions, end
        // early, and leave the database rows untouched.
        host.ScriptAnswers({true, false});
        EXPECT_EQ(Sync(), RunOutcome::EndedEarly);
        EXPECT_EQ(host.Questions().size(), 2u);
        EXPECT_EQ(Rows(places), rows);
    }

    // A schema this program does not know: the source fails and nothing is deleted anywhere.
    ASSERT_TRUE(fixture::Execute(places, "PRAGMA user_version = 200"));
    // Deleting this shortcut would normally spread as a deletion; the checks below expect it back
    // in the Favorites folder and Firefox and the file unchanged, because the run completed with
    // errors.
    RemoveFile(favorites + "/Favorite.url");
    ASSERT_EQ(Sync(), RunOutcome::CompletedWithErrors);
    const Strings lines = host.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "- " + places +
                            " has the schema version 200, which this Corvonest does not know; "
                            "it was left alone."),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "- Error importing Places Bookmarks"),
              lines.end());
    EXPECT_EQ(Rows(places), rows);
    EXPECT_EQ(FileBytes(html), file);
    const Strings shortcuts = Urls(BrowserType::InternetExplorer, favorites);
    EXPECT_NE(std::find(shortcuts.begin(), shortcuts.end(), "https://favorite.example/"),
              shortcuts.end());
}

}  // namespace
