// Tests of adding and removing browsers on real files: the settings file, the purge with its
// backup copy, and the first import run.
#include "app/browser_flow.h"

#include <deque>
#include <functional>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/run_controller.h"
#include "app/settings_session.h"
#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "support/bookmark_trees.h"
#include "support/child_process.h"
#include "support/chromium_files.h"
#include "support/places_fixture.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"

namespace {

using Strings = std::vector<std::string>;
using testing_trees::TopLevelUrls;

// Finishes or cancels wizards and answers questions from a script; records everything shown.
class ScriptedFlowHost : public BrowserFlowHost {
public:
    // Records whether each call was opened as the first-browser wizard, then takes the next
    // scripted entry. An empty script or a nullopt entry makes the call return false like a
    // cancel, and a nullopt is popped so the following call sees the next entry. On success the
    // scripted NewBrowser is copied into result.
    bool RunWizard(bool first, const BrowserList&, NewBrowser& result) override {
        wizardsFirst.push_back(first);
        if (wizards.empty() || !wizards.front()) {
            if (!wizards.empty()) {
                wizards.pop_front();
            }
            return false;
        }
        result = *wizards.front();
        wizards.pop_front();
        return true;
    }
    // Stores caption and question joined as one string so a test can check both at once. Once the
    // scripted answers run out, every further question gets no, which ends any loop of offers to
    // add another browser.
    bool AskYesNo(const std::string& question, const std::string& caption) override {
        questions.push_back(caption + ": " + question);
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void BrowserAdded(const BrowserEntry& entry) override { rows.push_back(entry.Name); }
    // Erases the row at the index the flow reports, so rows keeps the same order as the browsers
    // vector and a test can compare it against the expected names.
    void BrowserRemoved(size_t index) override {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Each RunWizard call pops one entry from the front, and the order of entries is the order of
    // the wizards.
    std::deque<std::optional<NewBrowser>> wizards;  // nullopt: the user cancels
    // Answers for AskYesNo, consumed in order; when empty, every question is answered no.
    std::deque<bool> answers;
    // One value per wizard call, true when the flow opened it as the wizard for the first browser.
    std::vector<bool> wizardsFirst;
    Strings questions;
    Strings errors;
    Strings rows;
};

class BrowserFlowTest : public ::testing::Test {
protected:
    // Unsetting FAVORITES keeps a Favorites location from coming from the real environment. The
    // profile folder is created here because the settings file, the Bookset and the Backup folder
    // all live in it.
    BrowserFlowTest() {
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(Profile());
    }

    std::string Profile() const { return home.Folder() / "profile"; }
    std::string SettingsPath() const { return Profile() + "/corvonest.cps"; }
    std::string BackupFolder() const { return Profile() + "/Backup"; }
    std::string BooksetPath() const { return Profile() + "/bookmarks.cbm"; }

    // Loads the settings file afresh on each call, so every check sees what is on disk rather than
    // anything held in memory. "<missing>" marks an absent section or key, which lets a test tell
    // a removed entry apart from an empty value such as "Browsers=" after the last removal.
    std::string Setting(const std::string& section, const std::string& key) const {
        return IniFile::Load(SettingsPath()).Get(section, key).value_or("<missing>");
    }

    // Writes a Netscape-format bookmarks.html with the given URLs into a folder named after the
    // browser in the temporary home, and returns a Firefox entry pointing at it. With discard set,
    // the tests expect the flow to back the file up, purge it and refill it from the Bookset.
    NewBrowser Firefox(const std::string& name, const Strings& urls, bool discard = false) {
        NewBrowser browser;
        browser.type = BrowserType::Firefox;
        browser.name = name;
        browser.appPath = "/usr/lib/firefox/firefox";
        browser.bookPath =
            home.Folder().Write(name + "/bookmarks.html", testing_trees::NetscapeFileOfUrls(urls));
        browser.discard = discard;
        return browser;
    }

    // Favorites entries use the InternetExplorer type with a folder as bookPath and no appPath.
    NewBrowser Favorites(const std::string& name, const std::string& folder, bool discard) {
        NewBrowser browser;
        browser.type = BrowserType::InternetExplorer;
        browser.name = name;
        browser.bookPath = folder;
        browser.discard = discard;
        return browser;
    }

    // Every link of the source, at any depth, sorted.
    Strings Links(BrowserType kind, const std::string& path) const {
        // Loads through the application's own loader, with a fake run taking its messages. A
        // failed load is reported with the path, and the links collected so far are still
        // returned.
        BookmarkNode root;
        testing_trees::FakeRun run(&root);
        EXPECT_TRUE(LoadBookmarks(kind, path, root, run)) << path;
        Strings urls;
        // The std::function lets the lambda call itself, so it can descend into every node's
        // children whatever the depth; link nodes are recorded on the way down.
        const std::function<void(const BookmarkNode&)> collect = [&](const BookmarkNode& parent) {
            for (const BookmarkNode* node : testing_trees::Children(parent)) {
                if (IsLink(node->Kind())) {
                    urls.push_back(node->Url());
                }
                collect(*node);
            }
        };
        collect(root);
        // Sorting makes the comparison independent of the folder and the position each link was
        // stored in.
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    // bookPath is the profile's Bookmarks file; one test passes a path to a file that does not
    // exist yet.
    NewBrowser Chromium(const std::string& name, const std::string& bookPath, bool discard) {
        NewBrowser browser;
        browser.type = BrowserType::Chromium;
        browser.name = name;
        browser.bookPath = bookPath;
        browser.discard = discard;
        return browser;
    }

    // Built on the Chromium entry with only the type changed, so bookPath here is the profile
    // folder that holds places.sqlite rather than a file.
    NewBrowser Places(const std::string& name, const std::string& profile, bool discard) {
        NewBrowser browser = Chromium(name, profile, discard);
        browser.type = BrowserType::FirefoxPlaces;
        return browser;
    }

    // The files of the only backup copy of `name`, or the content of its only file copy.
    Strings BackupCopies(const std::string& name) const {
        Strings names;
        // ListFolderEntries yields paths that the tests open and extend directly, for example
        // copies[0] + "/A.url" for a copied Favorites folder.
        for (const FolderEntry& entry : ListFolderEntries(BackupFolder() + "/" + name)) {
            names.push_back(entry.path);
        }
        return names;
    }

    // Declared first so the temporary home exists before runs and flow compute their paths from
    // it, since members are constructed in declaration order.
    IsolatedHome home;
    SettingsSession session;
    AppSettings settings;
    BrowserList browsers;
    RecordingHost runHost;
    // Shares settings and browsers with flow, so a browser the flow has just added is already in
    // the list the import run works on.
    RunController runs{runHost, settings, browsers, BooksetPath(), BackupFolder()};
    ScriptedFlowHost host;
    // The first-import callback reports success only if the run both started and completed; tests
    // read the result back through FirstImportCompleted.
    BrowserFlow flow{host, session, SettingsPath(), BackupFolder(), settings, browsers, [this] {
                         return runs.RunImportNewBrowser() && runs.LastRunCompleted();
                     }};
};

TEST_F(BrowserFlowTest, AddThreeRemoveTheSecondAddAnother) {
    // Answers yes, yes, no: after each add the flow offers another browser and stops at the first
    // no, so all three wizards are used.
    host.wizards = {Firefox("One", {}), Firefox("Two", {}), Firefox("Three", {})};
    host.answers = {true, true, false};
    flow.AddBrowsers();

    EXPECT_EQ(host.wizardsFirst, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(host.questions, Strings(3, "CORVONEST: Would you like to add another browser?"));
    EXPECT_EQ(host.rows, (Strings{"One", "Two", "Three"}));
    // IDs start at 1 and each one in the list ends with ";", so three browsers give "1;2;3;" and
    // NextBrowserID 4.
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;3;");
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "4");
    EXPECT_EQ(Setting("Browser 2", "Name"), "Two");
    // 8 is Firefox's number in the browser type table.
    EXPECT_EQ(Setting("Browser 2", "Type"), "8");
    EXPECT_EQ(Setting("Browser 2", "AppPath"), "/usr/lib/firefox/firefox");
    EXPECT_EQ(Setting("Browser 2", "BookPath"), home.Folder() / "Two/bookmarks.html");
    EXPECT_EQ(session.Store(), nullptr) << "adding closes the store";

    host.answers = {true};
    // Index 1 is the second row, "Two".
    ASSERT_TRUE(flow.RemoveSelectedBrowser(1));
    EXPECT_EQ(host.questions.back(),
              "Corvonest: Remove synchronization of bookmarks in browser "
              "\"Two\"?");
    EXPECT_NE(session.Store(), nullptr) << "removing leaves the store open";
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;3;") << "on disk at once";
    EXPECT_EQ(Setting("Browser 2", "Name"), "<missing>");
    // NextBrowserID does not go back after a removal, so the freed ID 2 is not reused: the browser
    // added below gets 4.
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "4");
    EXPECT_EQ(host.rows, (Strings{"One", "Three"}));
    ASSERT_EQ(browsers.size(), 2u);
    EXPECT_EQ(browsers[1].id, 3);

    host.wizards = {Firefox("Four", {})};
    ASSERT_TRUE(flow.AddBrowser(false));
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;3;4;");
    EXPECT_EQ(Setting("Browser 4", "Name"), "Four");
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "5");
}

TEST_F(BrowserFlowTest, RemovingNeedsARowAndAYes) {
    host.wizards = {Firefox("Only", {})};
    ASSERT_TRUE(flow.AddBrowser(true));

    // Both no selection and an index past the only row give the same error, and neither asks the
    // question.
    EXPECT_FALSE(flow.RemoveSelectedBrowser(std::nullopt));
    EXPECT_FALSE(flow.RemoveSelectedBrowser(1));
    EXPECT_EQ(host.errors, Strings(2, "No browser selected to delete."));
    host.answers = {false};
    // Answering no leaves both the file on disk and the in-memory list untouched.
    EXPECT_FALSE(flow.RemoveSelectedBrowser(0));
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;");
    EXPECT_EQ(browsers.size(), 1u);

    host.answers = {true};
    ASSERT_TRUE(flow.RemoveSelectedBrowser(0));
    // Removing the last browser leaves the Browsers key with an empty value rather than deleting
    // it, while NextBrowserID stays at 2.
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "");
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "2");
    EXPECT_TRUE(host.rows.empty());
}

TEST_F(BrowserFlowTest, CancelledWizardChangesNothing) {
    host.wizards = {std::nullopt};
    flow.AddBrowsers();
    EXPECT_TRUE(host.questions.empty()) << "no offer of another browser";
    // A cancel before any browser exists writes no settings file at all.
    EXPECT_FALSE(PathExists(SettingsPath()));
    EXPECT_TRUE(browsers.empty());
    EXPECT_TRUE(runHost.Lines().empty()) << "no run";
}

// A file whose browsers were entered by hand, without NextBrowserID and without the last ";".
TEST_F(BrowserFlowTest, HandWrittenListKeepsItsBrowsers) {
    // CRLF line ends, no NextBrowserID and no trailing ";". The new browser gets 3, one past the
    // highest listed ID; the list is rewritten as "1;2;3;" and NextBrowserID as 4.
    WriteFileAtomically(SettingsPath(),
                        "[Corvonest]\r\nBrowsers=1;2\r\n[Browser 1]\r\nName=A\r\n"
                        "[Browser 2]\r\nName=B\r\n");
    // The in-memory list is set to match the browsers in the file.
    browsers = {{1, "A", BrowserType::Firefox, "", ""}, {2, "B", BrowserType::Firefox, "", ""}};
    host.wizards = {Firefox("C", {})};
    ASSERT_TRUE(flow.AddBrowser(true));
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;3;");
    EXPECT_EQ(Setting("Browser 1", "Name"), "A");
    EXPECT_EQ(Setting("Browser 3", "Name"), "C");
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "4");
}

// The entry is on disk before the first import run starts, and that run brings the new browser
// and the Bookset into step.
TEST_F(BrowserFlowTest, FirstImportRunsAfterTheEntryIsStored) {
    // Takes a snapshot of the settings file at the first log line of a run, showing what was on
    // disk when the import began.
    class PeekingHost : public RecordingHost {
    public:
        explicit PeekingHost(std::string path) : path(std::move(path)) {}
        void Log(const std::string& line) override {
            // Only the first line after a clear is captured, so later lines of the same run cannot
            // overwrite the snapshot.
            if (settingsAtFirstLine.empty()) {
                ReadWholeFile(path, settingsAtFirstLine);
            }
            RecordingHost::Log(line);
        }
        std::string path;
        std::string settingsAtFirstLine;
    } peeking(SettingsPath());
    // A separate controller and flow route the run's log through PeekingHost; they share session,
    // settings and browsers with the fixture.
    RunController peekingRuns(peeking, settings, browsers, BooksetPath(), BackupFolder());
    BrowserFlow peekingFlow(host, session, SettingsPath(), BackupFolder(), settings, browsers, [&] {
        return peekingRuns.RunImportNewBrowser() && peekingRuns.LastRunCompleted();
    });

    host.wizards = {Firefox("Old", {"http://old/"})};
    ASSERT_TRUE(peekingFlow.AddBrowser(true));
    const NewBrowser added = Firefox("New", {"http://new/"});
    host.wizards = {added};
    // Drops the snapshot taken during the first add's run, so the next one comes from the second
    // add.
    peeking.settingsAtFirstLine.clear();
    ASSERT_TRUE(peekingFlow.AddBrowser(false));
    EXPECT_TRUE(peekingFlow.FirstImportCompleted());

    EXPECT_NE(peeking.settingsAtFirstLine.find("Name=New"), std::string::npos);
    const Strings both = {"http://new/", "http://old/"};
    // Without discard nothing is purged, so the first import merges both ways: the new file gains
    // the old URL and the Bookset holds both.
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, added.bookPath), both);
    EXPECT_EQ(TopLevelUrls(BrowserType::BooksetFile, BooksetPath()), both);
    const Strings lines = peeking.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Import new browser completed."), lines.end());
    EXPECT_FALSE(FolderExists(BackupFolder() + "/New")) << "no backup without the discard box";
}

TEST_F(BrowserFlowTest, DiscardedBookmarkFileIsCopiedThenReplacedByTheBookset) {
    host.wizards = {Firefox("Old", {"http://old/"})};
    ASSERT_TRUE(flow.AddBrowser(true));
    const NewBrowser added = Firefox("New", {"http://unwanted/"}, true);
    // Read before the add because the purge replaces the file.
    const std::string before = home.Folder().Read("New/bookmarks.html");
    host.wizards = {added};
    ASSERT_TRUE(flow.AddBrowser(false));

    // The text after << is only evaluated when the expectation fails, that is when errors is
    // non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    // The unwanted URL is gone: after the purge the file holds only what the Bookset gave it.
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, added.bookPath), Strings{"http://old/"});
    for (const std::string& line : runHost.Lines()) {
        EXPECT_EQ(line.find("- Error"), std::string::npos) << "an emptied file reads as empty";
    }
    const Strings copies = BackupCopies("New");
    ASSERT_EQ(copies.size(), 1u);
    std::string copied;
    ASSERT_TRUE(ReadWholeFile(copies[0], copied));
    EXPECT_EQ(copied, before);
    std::string generations;
    ASSERT_TRUE(ReadWholeFile(BackupFolder() + "/backup.log", generations));
    const std::string_view copyName = FileNameOf(copies[0]);
    // The copy's name minus its last five characters, the length of an extension like ".html",
    // must be the only line of backup.log.
    EXPECT_EQ(generations, std::string(copyName.substr(0, copyName.size() - 5)) + "\n")
        << "the copy is a generation of its own";
}

TEST_F(BrowserFlowTest, FavoritesPurgeKeepsWriteProtectedFilesAndLeavesLinkTargets) {
    const TempFolder& folder = home.Folder();
    folder.Write("Favs/A.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    folder.Write("Favs/Sub/B.url", "[InternetShortcut]\r\nURL=http://b/\r\n");
    const std::string locked =
        folder.Write("Favs/Locked.url", "[InternetShortcut]\r\nURL=http://l/\r\n");
    // 0444 makes the file read-only; the test expects a single error for the folder while
    // everything else is still removed and this file is kept.
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::string outside = folder.Write("elsewhere/keep.txt", "keep");
    // A symlink in Favs pointing out of it: the purge must remove the link itself without
    // following it into elsewhere.
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "Favs/link").c_str()), 0);

    host.wizards = {Favorites("IE", folder / "Favs", true)};
    ASSERT_TRUE(flow.AddBrowser(true));

    EXPECT_EQ(host.errors, Strings{"Error purging favorites folder: " + folder / "Favs"});
    EXPECT_FALSE(PathExists(folder / "Favs/Sub"));
    EXPECT_FALSE(PathExists(folder / "Favs/link"));
    EXPECT_EQ(folder.Read("elsewhere/keep.txt"), "keep");
    EXPECT_TRUE(IsFile(locked));
    const Strings copies = BackupCopies("IE");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(IsFile(copies[0] + "/A.url"));
    EXPECT_TRUE(IsFile(copies[0] + "/Sub/B.url"));
    EXPECT_TRUE(IsFile(copies[0] + "/Locked.url"));
    const Strings lines = runHost.Lines();
    // A purge that reports an error still lets the first import run.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Import new browser completed."), lines.end())
        << "the first import runs after a failed purge";
}

TEST_F(BrowserFlowTest, FavoritesPurgeEmptiesTheFolder) {
    const TempFolder& folder = home.Folder();
    folder.Write("Favs/A.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    // A dot file survives the purge.
    folder.Write("Favs/.hidden", "stays");
    host.wizards = {Firefox("FF", {"http://ff/"})};
    ASSERT_TRUE(flow.AddBrowser(true));
    host.wizards = {Favorites("IE", folder / "Favs", true)};
    ASSERT_TRUE(flow.AddBrowser(false));

    EXPECT_TRUE(host.errors.empty());
    // After the purge the folder holds exactly the Bookset's links, written back as favorites.
    EXPECT_EQ(TopLevelUrls(BrowserType::InternetExplorer, folder / "Favs"), Strings{"http://ff/"});
    EXPECT_EQ(folder.Read("Favs/.hidden"), "stays");
}

TEST_F(BrowserFlowTest, PurgeWithoutACopyDeletesNothing) {
    // A plain file where the Backup folder belongs makes every backup copy fail.
    WriteFileAtomically(BackupFolder(), "a file where the Backup folder belongs");
    const TempFolder& folder = home.Folder();
    folder.Write("Favs/A.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    const NewBrowser firefox = Firefox("FF", {"http://ff/"}, true);
    const std::string content = folder.Read("FF/bookmarks.html");
    // Both browsers discard, and the single yes reaches the second wizard; since neither copy can
    // be made, neither purge may delete anything.
    host.wizards = {firefox, Favorites("IE", folder / "Favs", true)};
    host.answers = {true};
    flow.AddBrowsers();

    EXPECT_EQ(
        host.errors,
        (Strings{"The current bookmarks in " + firefox.bookPath +
                     " could not be copied into the Backup folder, so nothing was deleted.",
                 "The current bookmarks in " + folder / "Favs" +
                     " could not be copied into the Backup folder, so nothing was deleted."}));
    EXPECT_TRUE(IsFile(folder / "Favs/A.url"));
    // Because the favorite was not deleted, it reached the Firefox file through the imports,
    // alongside Firefox's own link.
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, firefox.bookPath),
              (Strings{"http://a/", "http://ff/"}))
        << "the first import still ran";
}

TEST_F(BrowserFlowTest, PurgeNeverTakesTheBackupFolderWithIt) {
    // The Favorites folder named is one that holds the profile and its Backup folder.
    home.Folder().Write("profile/A.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    // The profile folder holds the Backup folder, so purging it would delete the copy too; the
    // test expects the purge to be refused and A.url kept.
    host.wizards = {Favorites("IE", Profile(), true)};
    ASSERT_TRUE(flow.AddBrowser(true));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("nothing was deleted"), std::string::npos);
    EXPECT_TRUE(IsFile(Profile() + "/A.url"));
}

TEST_F(BrowserFlowTest, WriteProtectedBookmarkFileIsNotPurged) {
    const NewBrowser firefox = Firefox("FF", {"http://ff/"}, true);
    // Read-only for its owner; the test expects one error, no purge, and the file keeping its
    // link.
    ASSERT_EQ(chmod(firefox.bookPath.c_str(), 0444), 0);
    host.wizards = {firefox};
    ASSERT_TRUE(flow.AddBrowser(true));
    EXPECT_EQ(host.errors, Strings{"An error occurred purging the existing bookmarks.html"});
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, firefox.bookPath), Strings{"http://ff/"});
}

// A discarded Chromium profile keeps its file, roots and sync record: only its bookmarks go,
// after a copy, and the first import fills it from the Bookset.
TEST_F(BrowserFlowTest, DiscardedChromiumBookmarksAreCopiedThenReplacedByTheBookset) {
    host.wizards = {Firefox("Old", {"http://old/"})};
    ASSERT_TRUE(flow.AddBrowser(true));
    std::string file = testing_chromium::ChromiumFile({{"Bar", "http://bar/"}},
                                                      {{"Unwanted", "http://unwanted/"}});
    // Inserts a sync_metadata member before the "version" key; the test later checks that it is
    // still in the file after the purge and the import.
    file.insert(file.rfind("\"version\""), "\"sync_metadata\": \"c3luYw==\",\n   ");
    const std::string bookmarks = home.Folder().Write("chrome/Default/Bookmarks", file);
    host.wizards = {Chromium("Chrome", bookmarks, true)};
    ASSERT_TRUE(flow.AddBrowser(false));

    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_TRUE(flow.FirstImportCompleted());
    // 10 is Chromium's number in the type table, and a Chromium entry has an empty AppPath.
    EXPECT_EQ(Setting("Browser 2", "Type"), "10");
    EXPECT_EQ(Setting("Browser 2", "AppPath"), "");
    EXPECT_EQ(Setting("Browser 2", "BookPath"), bookmarks);
    EXPECT_EQ(Links(BrowserType::Chromium, bookmarks), Strings{"http://old/"});
    EXPECT_EQ(Links(BrowserType::BooksetFile, BooksetPath()), Strings{"http://old/"});
    EXPECT_NE(
        home.Folder().Read("chrome/Default/Bookmarks").find("\"sync_metadata\": \"c3luYw==\""),
        std::string::npos);
    for (const std::string& line : runHost.Lines()) {
        EXPECT_EQ(line.find("- Error"), std::string::npos) << line;
    }
    const Strings copies = BackupCopies("Chrome");
    ASSERT_EQ(copies.size(), 1u);
    // The copy of a Chromium file is kept with a .json extension.
    EXPECT_EQ(copies[0].substr(copies[0].size() - 5), ".json");
    std::string copied;
    ASSERT_TRUE(ReadWholeFile(copies[0], copied));
    // The copy is byte for byte the file as it was before the purge, including the inserted
    // member.
    EXPECT_EQ(copied, file);
}

// A profile whose browser has not saved a bookmark yet: nothing to copy or empty, and the first
// import reads it as empty, not as a file it cannot read, and writes it.
TEST_F(BrowserFlowTest, ChromiumProfileWithoutBookmarksGetsTheBookset) {
    host.wizards = {Firefox("Old", {"http://old/"})};
    ASSERT_TRUE(flow.AddBrowser(true));
    // Only Preferences is written, so the profile folder exists but its Bookmarks file does not.
    home.Folder().Write("chrome/Profile 1/Preferences", "{}");
    const std::string bookmarks = home.Folder() / "chrome/Profile 1/Bookmarks";
    host.wizards = {Chromium("Chrome", bookmarks, true)};
    ASSERT_TRUE(flow.AddBrowser(false));

    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_TRUE(flow.FirstImportCompleted());
    for (const std::string& line : runHost.Lines()) {
        EXPECT_EQ(line.find("- Error"), std::string::npos) << line;
    }
    // The first import created the Bookmarks file and filled it from the Bookset.
    EXPECT_EQ(Links(BrowserType::Chromium, bookmarks), Strings{"http://old/"});
}

TEST_F(BrowserFlowTest, DiscardedPlacesBookmarksAreCopiedThenReplacedByTheBookset) {
    host.wizards = {Firefox("Old", {"http://old/"})};
    ASSERT_TRUE(flow.AddBrowser(true));
    const std::string profile = home.Folder() / "firefox/abcd.default-release";
    ASSERT_TRUE(CreateFolderTree(profile));
    ASSERT_TRUE(places_fixture::CreateFromFirefox(profile + "/places.sqlite"));
    // Read before the purge for comparison with the copy; more than five links confirms the
    // fixture really had bookmarks to remove.
    const Strings before = Links(BrowserType::FirefoxPlaces, profile);
    ASSERT_GT(before.size(), 5u);
    host.wizards = {Places("Firefox", profile, true)};
    ASSERT_TRUE(flow.AddBrowser(false));

    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_TRUE(flow.FirstImportCompleted());
    // 11 is the places type's number in the type table.
    EXPECT_EQ(Setting("Browser 2", "Type"), "11");
    EXPECT_EQ(Setting("Browser 2", "BookPath"), profile);
    EXPECT_EQ(Links(BrowserType::FirefoxPlaces, profile), Strings{"http://old/"});
    EXPECT_EQ(Links(BrowserType::BooksetFile, BooksetPath()), Strings{"http://old/"});
    EXPECT_TRUE(places_fixture::Consistent(profile + "/places.sqlite"));
    // All six root rows of moz_bookmarks are still present, so only the bookmarks below them were
    // removed.
    EXPECT_EQ(places_fixture::Query(profile + "/places.sqlite",
                                    "SELECT count(*) FROM moz_bookmarks WHERE guid IN "
                                    "('root________', 'menu________', 'toolbar_____', "
                                    "'tags________', 'unfiled_____', 'mobile______')"),
              "6\n")
        << "the roots stay";
    const Strings copies = BackupCopies("Firefox");
    ASSERT_EQ(copies.size(), 1u);
    // The backup copy is itself a profile folder that the places loader can read, with the same
    // links as before.
    EXPECT_EQ(Links(BrowserType::FirefoxPlaces, copies[0]), before);
}

// A browser holding its profile would write over the purge, or beside it into the database:
// nothing is copied or deleted, and the first import asks to close it.
TEST_F(BrowserFlowTest, PurgeLeavesAProfileItsBrowserHolds) {
    const std::string chrome = home.Folder().Write(
        "chrome/Default/Bookmarks", testing_chromium::ChromiumFile({{"A", "http://a/"}}));
    char hostName[256] = {};
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
    // A SingletonLock symlink in the hostname-pid form, naming this very process so that it counts
    // as alive, marks the Chromium user-data folder as in use.
    ASSERT_EQ(symlink((std::string(hostName) + "-" + std::to_string(getpid())).c_str(),
                      (home.Folder() / "chrome/SingletonLock").c_str()),
              0);
    const std::string firefox = home.Folder() / "firefox";
    ASSERT_TRUE(CreateFolderTree(firefox));
    ASSERT_TRUE(places_fixture::CreateFromFirefox(firefox + "/places.sqlite"));
    const std::string rows =
        places_fixture::Query(firefox + "/places.sqlite", "SELECT * FROM moz_bookmarks");
    const std::string parentLock = firefox + "/.parentlock";
    // fcntl locks belong to a process, so the write lock on .parentlock is taken in a child
    // process and conflicts with any check made from this one. The child answers 'y' once it holds
    // the lock.
    ChildProcess running([&parentLock] {
        const int descriptor = open(parentLock.c_str(), O_RDWR | O_CREAT, 0644);
        struct flock hold {};
        hold.l_type = F_WRLCK;
        hold.l_whence = SEEK_SET;
        return descriptor >= 0 && fcntl(descriptor, F_SETLK, &hold) == 0 ? 'y' : 'n';
    });
    // Makes sure the lock is in place before the flow looks at the profile.
    ASSERT_EQ(running.Answer(), 'y');

    host.wizards = {Chromium("Chrome", chrome, true), Places("Firefox", firefox, true)};
    // One yes, so the offer after the Chromium browser leads on to the Firefox wizard.
    host.answers = {true};
    flow.AddBrowsers();

    EXPECT_EQ(host.errors, (Strings{"The browser is running with the bookmarks in " + chrome +
                                        ", so nothing was deleted.",
                                    "The browser is running with the bookmarks in " + firefox +
                                        ", so nothing was deleted."}));
    EXPECT_EQ(Links(BrowserType::Chromium, chrome), Strings{"http://a/"});
    EXPECT_EQ(places_fixture::Query(firefox + "/places.sqlite", "SELECT * FROM moz_bookmarks"),
              rows);
    EXPECT_FALSE(PathExists(BackupFolder() + "/Chrome"));
    EXPECT_FALSE(PathExists(BackupFolder() + "/Firefox"));
    // One close request per added browser, since both profiles stay locked.
    EXPECT_EQ(runHost.Questions().size(), 2u) << "each first import asked to close the browser";
    // The last first import could not complete while its browser held the profile.
    EXPECT_FALSE(flow.FirstImportCompleted());
}

}  // namespace
