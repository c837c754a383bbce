// End-to-end runs on real files: synchronisations, imports, exports and loads of a profile.
#include "app/run_controller.h"

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/child_process.h"
#include "support/chromium_files.h"
#include "support/fake_program.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"

namespace {

using testing_trees::CollectUrls;
using testing_trees::Links;
using testing_trees::NetscapeFile;

// A user of their own (IsolatedHome) with a profile, its settings and registered browsers.
class ProfileUnderTest {
public:
    // Every profile starts with an empty "profile" folder, so the Bookset and the Backup folder
    // beneath it always have a parent to be written into.
    ProfileUnderTest() { CreateFolderTree(Path("profile")); }

    // Resolves `name` inside the isolated folder. Nothing is created, so the same call both names
    // files to be written and finds files a run wrote.
    std::string Path(const std::string& name) const { return home.Folder() / name; }

    void AddBrowser(BrowserType type, const std::string& name, const std::string& bookPath,
                    const std::string& appPath = "") {
        BrowserEntry entry;
        // Ids follow registration order and start at 1. With two browsers already registered, the
        // next one gets id 3.
        entry.id = static_cast<int32_t>(browsers.size()) + 1;
        entry.Name = name;
        entry.Type = type;
        entry.BookPath = bookPath;
        entry.AppPath = appPath;
        browsers.push_back(entry);
    }

    // A Firefox whose bookmarks.html holds `links`.
    std::string AddFirefox(const std::string& name, const Links& links) {
        // The Netscape file is written before registration, so the first synchronisation already
        // has something to import from this browser.
        const std::string file = home.Folder().Write(name + "/bookmarks.html", NetscapeFile(links));
        AddBrowser(BrowserType::Firefox, name, file);
        return file;
    }

    // An Internet Explorer on the Favorites folder ($HOME/Favorites) holding `links`.
    std::string AddExplorer(const std::string& name, const Links& links) {
        // Each link becomes its own .url shortcut, named after its title, in the same Favorites
        // folder that is returned below.
        for (const auto& [title, url] : links) {
            home.Folder().Write("home/Favorites/" + title + ".url",
                                "[InternetShortcut]\r\nURL=" + url + "\r\n");
        }
        // Creates the folder even when `links` is empty. An empty Explorer therefore still has a
        // real folder to be written into, rather than one that cannot be read.
        CreateFolderTree(home.Home() + "/Favorites");
        // Registered with the $FAVORITES$ placeholder instead of a path, so the run has to find
        // the folder itself. The returned path is where tests read, add and remove shortcuts.
        AddBrowser(BrowserType::InternetExplorer, name, "$FAVORITES$");
        return home.Home() + "/Favorites";
    }

    // A Chromium profile whose Bookmarks file holds `bar` and `other`, as the browser wrote it.
    std::string AddChromium(const std::string& name, const Links& bar, const Links& other) {
        // The file is built as the browser would write it. Later edits that do not keep it
        // consistent, such as a changed title, can be told apart from it.
        const std::string file = home.Folder().Write(name + "/Default/Bookmarks",
                                                     testing_chromium::ChromiumFile(bar, other));
        AddBrowser(BrowserType::Chromium, name, file);
        return file;
    }

    // Only an early end counts as failure. A run that completed with errors still returns true, so
    // tests check errors through the log or through SyncWith instead.
    bool Sync() { return SyncWith(host) != RunOutcome::EndedEarly; }

    // A synchronisation in this thread that reports to `runHost`.
    RunOutcome SyncWith(RunHost& runHost) {
        // A fresh controller is built for every run from the current settings and browser list.
        // Changes that a test makes between runs therefore take effect on the next Sync.
        RunController controller(runHost, settings, browsers, Path("profile/bookmarks.cbm"),
                                 Path("profile/Backup"));
        // Passing true runs the synchronisation in the calling thread. LastRunOutcome can then be
        // read at once, with no wait for idle.
        EXPECT_TRUE(controller.StartSync(true));
        return controller.LastRunOutcome();
    }

    // What the last synchronisation logged after its header line.
    std::vector<std::string> LastRunLines() const {
        std::vector<std::string> lines = host.Lines();
        // Searches from the end, so when several runs logged to the same host only the newest
        // header counts.
        auto header = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.rfind("------------ ", 0) == 0;
        });
        // `base()` of a reverse iterator points one past the found element, so the header itself
        // is left out. If no header exists, `base()` is `begin()` and every line is returned.
        return std::vector<std::string>(header.base(), lines.end());
    }

    // The addresses of the links in a source, sorted.
    std::vector<std::string> Urls(BrowserType kind, const std::string& path) const {
        BookmarkNode root;
        testing_trees::FakeRun run(&root);
        // The path is streamed into the failure message, so a source that cannot be loaded names
        // itself in the test output.
        EXPECT_TRUE(LoadBookmarks(kind, path, root, run)) << path;
        std::vector<std::string> urls;
        CollectUrls(root, urls);
        // Sorted so that comparisons ignore the order in which a format stores its links.
        // Duplicates are kept, so a link present twice would show up.
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    // The lines from the header on, the header itself replaced by "header".
    std::vector<std::string> LinesAfterHeader() const {
        std::vector<std::string> lines = host.Lines();
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            // The header starts with twelve dashes and a space, 13 characters in all. Only that
            // prefix is checked, because the rest of the line varies from run to run.
            EXPECT_EQ(lines[0].substr(0, 13), "------------ ");
            lines[0] = "header";
        }
        return lines;
    }

    // The fields are public so that tests and helpers such as AllUrls can change settings,
    // browsers and files directly between runs.
    IsolatedHome home;
    AppSettings settings;
    BrowserList browsers;
    RecordingHost host;
};

// Each test gets a fresh ProfileUnderTest: a new isolated home, default settings, no browsers and
// an empty log.
class RunTest : public ::testing::Test, protected ProfileUnderTest {};

using Strings = std::vector<std::string>;

TEST_F(RunTest, SynchronisationSpreadsLinksAndLogsEveryStep) {
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}});
    const std::string mozilla = AddFirefox("Mozilla", {{"C", "http://c/"}});
    const std::string favorites = AddExplorer("Explorer", {{"D", "http://d/"}});

    ASSERT_TRUE(Sync());
    const Strings all = {"http://a/", "http://b/", "http://c/", "http://d/"};
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), all);
    EXPECT_EQ(Urls(BrowserType::Firefox, mozilla), all);
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), all);
    // The Bookset read back from disk must hold the union as well, not only the browsers.
    EXPECT_EQ(Urls(BrowserType::BooksetFile, Path("profile/bookmarks.cbm")), all);
    // Fixes the order of the steps: Firefox-type imports come before Favorites, and Favorites are
    // written before the Bookset is saved. Bookmark files are exported last.
    EXPECT_EQ(LinesAfterHeader(),
              (Strings{
                  "header",
                  "Syncronize started.",
                  "Importing Bookmarks...",
                  "- Firefox Bookmarks imported.",
                  "- Mozilla Bookmarks imported.",
                  "Importing Favorites...",
                  "- Explorer Favorites imported.",
                  "Updating Favorites (and deleting missing links if any exist)...",
                  "- Explorer Favorites updated successfully.",
                  "Saving updated Bookset...",
                  "- Bookset saved.",
                  "Exporting Bookmarks...",
                  "- Firefox Bookmarks updated.",
                  "- Mozilla Bookmarks updated.",
                  "Syncronize completed.",
              }));
    // Only the run in the caller's thread is meant here: a threaded run saves its log when its
    // thread ends instead.
    EXPECT_EQ(host.SaveLogCalls(), 1) << "a run in the caller's thread saves the log itself";
    EXPECT_EQ(host.RunsFinished(), 1);
    // The tree handed to the host holds all four links, the same as the files.
    EXPECT_EQ(host.FinishedUrls().size(), 4u);
}

TEST_F(RunTest, DeletedLinkGoesEverywhereOnlyWithMissingAsDeleted) {
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}});
    const std::string favorites = AddExplorer("Explorer", {});
    // The first Sync also writes A and B into the empty Favorites folder, so B.url exists to be
    // removed.
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(RemoveFile(favorites + "/B.url"));

    settings.MissingAsDeleted = false;
    // With MissingAsDeleted off, a link absent from one source is not a deletion. The Bookset
    // still holds B, so the shortcut is written back.
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), (Strings{"http://a/", "http://b/"}))
        << "without deletion the link comes back from the Bookset";

    // The shortcut came back in the last run, so it must be removed again before deletion is
    // switched on.
    ASSERT_TRUE(RemoveFile(favorites + "/B.url"));
    settings.MissingAsDeleted = true;
    ASSERT_TRUE(Sync());
    // Deletion spreads to the other browsers, not only to the folder where the user removed it.
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), (Strings{"http://a/"}));
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), (Strings{"http://a/"}));
    const Strings lines = host.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "- B (link:http://b/) Deleted."), lines.end());
}

TEST_F(RunTest, SourceThatCannotBeReadProtectsEverything) {
    // Each case breaks one source on the second run. `favoritesGone` selects whether the broken
    // source is the Favorites folder instead of a missing Mozilla file.
    struct Case {
        const char* what;
        std::string failing;  // the line of the source that fails
        bool favoritesGone;
    } const kCases[] = {
        {"a missing bookmark file", "- Error importing Mozilla Bookmarks", false},
        {"a registered Favorites folder that is gone", "- Error importing Explorer Favorites",
         true},
    };
    // Every case gets its own home, host and browser list. The fixture's settings are shared, and
    // no case changes them.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        IsolatedHome caseHome;
        RecordingHost caseHost;
        BrowserList caseBrowsers;
        const std::string firefox =
            caseHome.Folder().Write("ff/bookmarks.html", NetscapeFile({{"A", "http://a/"}}));
        // The Mozilla file is only named here. It is written only in the Favorites case, so in the
        // first case its import fails.
        const std::string mozilla = caseHome.Folder() / "mozilla/bookmarks.html";
        const std::string favorites = caseHome.Folder() / "Favorites";
        CreateFolder(favorites);
        caseBrowsers.push_back({1, "Firefox", BrowserType::Firefox, firefox, ""});
        caseBrowsers.push_back({2, "Explorer", BrowserType::InternetExplorer, favorites, ""});
        const std::string booksetPath = caseHome.Folder() / "bookmarks.cbm";
        {
            // The first run has two sources that can be read. Its Bookset holds A, and it writes
            // A.url into the Favorites folder.
            RunController controller(caseHost, settings, caseBrowsers, booksetPath, "");
            ASSERT_TRUE(controller.StartSync(true));
        }
        ASSERT_EQ(Urls(BrowserType::BooksetFile, booksetPath), (Strings{"http://a/"}));

        // Now one source fails; the link it would have lacked must survive everywhere.
        caseBrowsers.push_back({3, "Mozilla", BrowserType::Mozilla, mozilla, ""});
        if (c.favoritesGone) {
            caseHome.Folder().Write("mozilla/bookmarks.html", NetscapeFile({{"A", "http://a/"}}));
            // The shortcut that the first run wrote has to go first, so that the folder is empty
            // when it is removed.
            ASSERT_TRUE(RemoveFile(favorites + "/A.url"));
            ASSERT_TRUE(RemoveFolder(favorites));
        }
        {
            RunController controller(caseHost, settings, caseBrowsers, booksetPath, "");
            ASSERT_TRUE(controller.StartSync(true));
            // An import error does not end the run. The run completes, and the other sources are
            // still written.
            EXPECT_TRUE(controller.LastRunCompleted());
        }
        // A is kept even though the broken source would have lacked it. Deletions wait for a run
        // in which every source was read.
        EXPECT_EQ(Urls(BrowserType::BooksetFile, booksetPath), (Strings{"http://a/"}));
        EXPECT_EQ(Urls(BrowserType::Firefox, firefox), (Strings{"http://a/"}));
        const Strings lines = caseHost.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.failing), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "- Missing links were not deleted because a source could not be "
                            "imported."),
                  lines.end());
        // The Favorites folder must still exist in the Mozilla case and must stay gone in the
        // other: the run does not create a registered folder that has disappeared.
        EXPECT_EQ(PathExists(favorites), !c.favoritesGone) << "a gone folder is not recreated";
    }
}

TEST_F(RunTest, UnhandledBrowserKindsDoNotRaiseTheThreshold) {
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}});
    // The Opera entry points at a file that was never written, and the None entry has no path at
    // all.
    AddBrowser(BrowserType::Opera, "Opera", Path("opera/bookmarks.adr"));
    AddBrowser(BrowserType::None, "", "");
    // Two runs are made so that the second one, whose Bookset was written with these entries
    // present, still keeps A in Firefox.
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), (Strings{"http://a/"}));
}

TEST_F(RunTest, ExportWithoutBooksetWritesNothing) {
    RunController controller(host, settings, browsers, Path("profile/bookmarks.cbm"), "");
    const std::string target = Path("export.html");
    // StartExport runs in its own thread. The true return only means that the run was started.
    ASSERT_TRUE(controller.StartExport(BrowserType::Mozilla, target));
    controller.WaitUntilIdle();
    // WaitUntilIdle alone is not enough before reading SaveLogCalls: the log is saved when the
    // run's thread ends, and that is what WaitForRunsEnded waits for.
    host.WaitForRunsEnded(1);
    EXPECT_FALSE(controller.LastRunCompleted());
    EXPECT_EQ(LinesAfterHeader(),
              (Strings{"header", "Export started.", "No Bookset exists to export."}));
    // Nothing is written to the target when there is no Bookset to export.
    EXPECT_FALSE(PathExists(target));
    EXPECT_EQ(host.SaveLogCalls(), 1) << "a threaded run saves the log when its thread ends";
}

TEST_F(RunTest, ImportAndExportThroughTheDialogKinds) {
    const std::string source =
        home.Folder().Write("in.html", NetscapeFile({{"Imported", "http://i/"}}));
    RunController controller(host, settings, browsers, Path("profile/bookmarks.cbm"), "");
    // The Mozilla kind reads a Netscape bookmark file, the same format NetscapeFile produces.
    ASSERT_TRUE(controller.StartImport(BrowserType::Mozilla, source));
    controller.WaitUntilIdle();
    ASSERT_TRUE(controller.LastRunCompleted());
    EXPECT_EQ(LinesAfterHeader()[1], "Import started.");
    // The saved Bookset is checked as text, because the name attribute is not visible through
    // Urls.
    EXPECT_NE(home.Folder().Read("profile/bookmarks.cbm").find("<BookSet NAME=\"\">"),
              std::string::npos)
        << "an import saves the Bookset with an empty name";

    const std::string xml = Path("out.xml");
    // The BooksetFile kind exports in the Bookset's own XML form, under a fixed name of its own.
    ASSERT_TRUE(controller.StartExport(BrowserType::BooksetFile, xml));
    controller.WaitUntilIdle();
    ASSERT_TRUE(controller.LastRunCompleted());
    EXPECT_NE(home.Folder().Read("out.xml").find("<BookSet NAME=\"Corvonest XML Export\">"),
              std::string::npos);
    EXPECT_EQ(Urls(BrowserType::BooksetFile, xml), (Strings{"http://i/"}));
    // Two threaded runs were started, and both must have ended before the fixture is torn down.
    host.WaitForRunsEnded(2);
}

TEST_F(RunTest, LoadWritesNothingAndStillHandsOverTheTree) {
    AddFirefox("Firefox", {{"A", "http://a/"}});
    ASSERT_TRUE(Sync());
    // A separate host, so the lines that the earlier Sync logged do not count here.
    RecordingHost quietHost;
    RunController controller(quietHost, settings, browsers, Path("profile/bookmarks.cbm"), "");
    // LoadBookset returns only after the load, since the results are read right after it.
    ASSERT_TRUE(controller.LoadBookset());
    EXPECT_TRUE(quietHost.Lines().empty());
    EXPECT_EQ(quietHost.RunsFinished(), 1);
    // The load only reads the Bookset that the Sync saved, and hands its one link over to the
    // host.
    EXPECT_EQ(quietHost.FinishedUrls(), (Strings{"http://a/"}));
}

TEST_F(RunTest, BackupsAreMadeBeforeTheSourcesAreRead) {
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}});
    AddExplorer("Explorer", {{"D", "http://d/"}});
    settings.BackupOnSync = true;
    ASSERT_TRUE(Sync());
    const Strings lines = LinesAfterHeader();
    ASSERT_GE(lines.size(), 5u);
    // Indices 0 and 1 are the header and "Syncronize started.". The backup lines come next, before
    // any "Importing" line.
    EXPECT_EQ(Strings(lines.begin() + 2, lines.begin() + 5),
              (Strings{"Backing up Bookmarks...", "- Firefox Bookmarks backed up.",
                       "- Explorer Favorites backed up."}));
    const std::string backupLog = home.Folder().Read("profile/Backup/backup.log");
    ASSERT_FALSE(backupLog.empty());
    // The first line of backup.log is the stamp that names this run's backups.
    const std::string stamp = backupLog.substr(0, backupLog.find('\n'));
    // The Firefox backup is a copy of the file as it was before the run, named after the stamp.
    EXPECT_EQ(home.Folder().Read("profile/Backup/Firefox/" + stamp + ".html"),
              NetscapeFile({{"A", "http://a/"}}));
    // Favorites are backed up as a folder named after the stamp, with each shortcut inside it.
    EXPECT_TRUE(IsRealFile(Path("profile/Backup/Explorer/" + stamp + "/D.url")));
}

TEST_F(RunTest, OneRunAtATime) {
    AddFirefox("Firefox", {{"A", "http://a/"}});
    // The run waits in the close-browser question until the test answers: a running browser.
    CreateFolderTree(Path("bin"));
    // CopySleep places a program at the path registered as Firefox's application. The
    // SleepingProcess started from it below keeps running, so a browser appears to be open.
    ASSERT_TRUE(CopySleep(Path("bin/firefox")));
    browsers.back().AppPath = Path("bin/firefox");
    home.Environment().Unset("DISPLAY");
    SleepingProcess firefox(Path("bin/firefox"));
    ASSERT_TRUE(firefox.Started());

    // The first answer is OK while the process still runs, so the question is asked again; the
    // second answer cancels. That makes two questions.
    host.ScriptAnswers({true, false});  // OK while it still runs, then Cancel
    RunController controller(host, settings, browsers, Path("profile/bookmarks.cbm"), "");
    // Passing false starts a threaded run, which is still waiting on the scripted questions when
    // the next call is made.
    ASSERT_TRUE(controller.StartSync(false));
    // A second start is refused while the first run has not ended.
    EXPECT_FALSE(controller.StartSync(false)) << "a second run waits for the first";
    controller.WaitUntilIdle();
    firefox.Stop();

    EXPECT_FALSE(controller.LastRunCompleted());
    EXPECT_EQ(host.Questions(), (Strings{"close: Firefox", "close: Firefox"}));
    // The browser check comes before the header is logged, so a cancel there leaves an empty log
    // and no Bookset.
    EXPECT_TRUE(host.Lines().empty()) << "Cancel at the browser check ends before the header";
    EXPECT_FALSE(PathExists(Path("profile/bookmarks.cbm")));

    // With the browser gone the next synchronisation asks nothing and completes.
    host.WaitForRunsEnded(1);
    ASSERT_TRUE(controller.StartSync(false));
    controller.WaitUntilIdle();
    EXPECT_TRUE(controller.LastRunCompleted());
    // Still two questions: the stopped process no longer counts as a running browser.
    EXPECT_EQ(host.Questions().size(), 2u);
    host.WaitForRunsEnded(2);
}

// Every address in the Bookset and in each registered browser, sorted.
std::vector<Strings> AllUrls(const ProfileUnderTest& profile, const std::string& favorites = "") {
    // The Bookset always comes first, followed by each registered browser in order. A profile with
    // n browsers yields n + 1 lists.
    std::vector<Strings> all = {
        profile.Urls(BrowserType::BooksetFile, profile.Path("profile/bookmarks.cbm"))};
    for (const BrowserEntry& browser : profile.browsers) {
        // Every entry that is not Explorer is read as a Netscape file, which fits the browsers
        // that AddFirefox registers. Explorer entries are read from `favorites`, since their
        // BookPath is only a placeholder.
        const bool explorer = browser.Type == BrowserType::InternetExplorer;
        all.push_back(profile.Urls(explorer ? BrowserType::InternetExplorer : BrowserType::Firefox,
                                   explorer ? favorites : browser.BookPath));
    }
    return all;
}

TEST_F(RunTest, ABrowserNeverWrittenDeletesNothingUntilItWasWritten) {
    AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}, {"C", "http://c/"}});
    ASSERT_TRUE(Sync());
    // Registered by hand: an empty bookmark file and a new, empty Favorites folder.
    AddFirefox("Second", {});
    const std::string favorites = AddExplorer("Explorer", {});
    ASSERT_TRUE(Sync());
    const Strings abc = {"http://a/", "http://b/", "http://c/"};
    // Four lists: the Bookset, Firefox, Second and Explorer. All four are filled with A, B and C.
    EXPECT_EQ(AllUrls(*this, favorites), std::vector<Strings>(4, abc));

    // Written once, each deletes what the user takes out of it.
    home.Folder().Write("Second/bookmarks.html",
                        NetscapeFile({{"B", "http://b/"}, {"C", "http://c/"}}));
    // After that run has written them, Second lacks A and the Favorites folder lacks B. Both now
    // count as deletions.
    ASSERT_TRUE(RemoveFile(favorites + "/B.url"));
    ASSERT_TRUE(Sync());
    // A is gone from Second and B from Explorer, so only C is left anywhere.
    EXPECT_EQ(AllUrls(*this, favorites), std::vector<Strings>(4, Strings{"http://c/"}));
    const Strings lines = LastRunLines();
    // Each deletion is logged exactly once, though several browsers lose the link.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- A (link:http://a/) Deleted."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- B (link:http://b/) Deleted."), 1);
}

TEST_F(RunTest, ABrowserNeverWrittenKeepsNothingAnotherBrowserDeleted) {
    AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}});
    ASSERT_TRUE(Sync());
    // Firefox drops A after the Bookset was saved with it, which makes A a deletion made in
    // Firefox.
    home.Folder().Write("Firefox/bookmarks.html", NetscapeFile({{"B", "http://b/"}}));
    // An old copy of the bookmarks, registered now, still has A.
    AddFirefox("Copy", {{"A", "http://a/"}, {"B", "http://b/"}});
    // Copy was never written, so the A it still holds cannot bring the link back.
    ASSERT_TRUE(Sync());
    // Three lists: the Bookset, Firefox and Copy.
    EXPECT_EQ(AllUrls(*this), std::vector<Strings>(3, Strings{"http://b/"}));
    const Strings lines = LastRunLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "- A (link:http://a/) Deleted."), lines.end());
}

TEST_F(RunTest, ABrowserAddedThroughTheAddBrowserFlowIsWrittenAtOnce) {
    AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}});
    ASSERT_TRUE(Sync());
    AddFirefox("Second", {});
    {
        RunController controller(host, settings, browsers, Path("profile/bookmarks.cbm"), "");
        // The add-browser flow writes the new, empty Second browser at once. Its next change then
        // counts like any other.
        ASSERT_TRUE(controller.RunImportNewBrowser());
        EXPECT_EQ(controller.LastRunOutcome(), RunOutcome::Completed);
    }
    home.Folder().Write("Second/bookmarks.html", NetscapeFile({{"B", "http://b/"}}));
    // Second now lacks A after having been written, so A is deleted from every list.
    ASSERT_TRUE(Sync());
    EXPECT_EQ(AllUrls(*this), std::vector<Strings>(3, Strings{"http://b/"}));
}

TEST_F(RunTest, ImportedLinksAreNotMissingFromTheBrowsers) {
    AddFirefox("Firefox", {{"A", "http://a/"}});
    ASSERT_TRUE(Sync());
    const std::string netscape = home.Folder().Write("in.html", NetscapeFile({{"N", "http://n/"}}));
    const std::string xml = home.Folder().Write(
        "in.xml", "<BookSet NAME=\"\">\n\t<link HREF=\"http://x/\">X</link>\n</BookSet>\n");
    home.Folder().Write("in-favorites/F.url", "[InternetShortcut]\r\nURL=http://f/\r\n");
    const std::pair<BrowserType, std::string> kImports[] = {
        {BrowserType::Mozilla, netscape},
        {BrowserType::BooksetFile, xml},
        {BrowserType::InternetExplorer, Path("in-favorites")}};
    // One import for each format. A fresh controller is used each time, with the run ended before
    // the next one starts.
    for (const auto& [kind, path] : kImports) {
        RunController controller(host, settings, browsers, Path("profile/bookmarks.cbm"), "");
        ASSERT_TRUE(controller.StartImport(kind, path));
        controller.WaitUntilIdle();
        ASSERT_EQ(controller.LastRunOutcome(), RunOutcome::Completed) << path;
    }
    // The imported links reach the Bookset but not Firefox. This Sync has to add them to Firefox,
    // not delete them as missing.
    ASSERT_TRUE(Sync());
    const Strings all = {"http://a/", "http://f/", "http://n/", "http://x/"};
    EXPECT_EQ(AllUrls(*this), std::vector<Strings>(2, all));
    // Three threaded imports were started, and all of them must have ended.
    host.WaitForRunsEnded(3);
}

TEST_F(RunTest, ABrowserThatCouldNotBeWrittenDeletesNothing) {
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}});
    // A bookmark file that the run can read but not replace, so saving Stuck fails on every run.
    const std::string stuck = home.Folder().WriteUnreplaceable(NetscapeFile({{"A", "http://a/"}}));
    AddBrowser(BrowserType::Firefox, "Stuck", stuck);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        // Each run completes with errors, not early: the other browser and the Bookset are still
        // written.
        EXPECT_EQ(SyncWith(host), RunOutcome::CompletedWithErrors);
        const Strings lines = LastRunLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "- Error saving Stuck Bookmarks."),
                  lines.end());
        if (run == 1) {
            // A link added to Firefox after the first run. It is lacking from Stuck, which never
            // got to be written.
            home.Folder().Write("Firefox/bookmarks.html",
                                NetscapeFile({{"A", "http://a/"}, {"New", "http://new/"}}));
        }
    }
    // New survives in Firefox and the Bookset, since a browser that could not be written is not
    // taken as the user's deletion.
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), (Strings{"http://a/", "http://new/"}));
    EXPECT_EQ(Urls(BrowserType::BooksetFile, Path("profile/bookmarks.cbm")),
              (Strings{"http://a/", "http://new/"}));
    EXPECT_EQ(Urls(BrowserType::Firefox, stuck), (Strings{"http://a/"}));
}

TEST(RunOutcomeTest, ARunThatCouldNotDoEverythingSaysSo) {
    struct Case {
        // `spoil` runs after the two browsers are registered and before the run.
        // `favoritesWritten` says whether the Favorites update is expected to succeed.
        const char* what;
        std::function<void(ProfileUnderTest&)> spoil;
        std::string line;
        RunOutcome outcome;
        bool favoritesWritten = true;
    } const kCases[] = {
        {"nothing in the way", [](ProfileUnderTest&) {},
         "- Explorer Favorites updated successfully.", RunOutcome::Completed},
        {"a folder where a shortcut goes",
         [](ProfileUnderTest& profile) {
             // A folder named like a shortcut blocks B.url, so writing the Favorites fails. That
             // case expects no success line.
             CreateFolderTree(profile.home.Home() + "/Favorites/B.url");
         },
         "- Error updating Explorer Favorites.", RunOutcome::CompletedWithErrors, false},
        {"a file where a backup goes",
         [](ProfileUnderTest& profile) {
             profile.settings.BackupOnSync = true;
             // A plain file where the Firefox backup folder would go, so the backup fails. The run
             // still goes on.
             profile.home.Folder().Write("profile/Backup/Firefox", "in the way");
         },
         "- Error backing up Firefox Bookmarks.", RunOutcome::CompletedWithErrors},
        {"a browser that cannot be read",
         [](ProfileUnderTest& profile) {
             // Registered at a path that was never written, so its import fails.
             profile.AddBrowser(BrowserType::Mozilla, "Mozilla", profile.Path("none/b.html"));
         },
         "- Error importing Mozilla Bookmarks", RunOutcome::CompletedWithErrors},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ProfileUnderTest profile;
        profile.AddFirefox("Firefox", {{"A", "http://a/"}, {"B", "http://b/"}});
        profile.AddExplorer("Explorer", {});
        c.spoil(profile);
        // Only Completed is expected when nothing is in the way. Each other case must be reported
        // as CompletedWithErrors, not as Completed or as an early end.
        EXPECT_EQ(profile.SyncWith(profile.host), c.outcome);
        const Strings lines = profile.LastRunLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "- Explorer Favorites updated successfully."),
            c.favoritesWritten ? 1 : 0);
    }
}

// A host that ends the process when the run writes its line number `dieAt`, as kill -9 would
// at that moment: nothing after it is done, nothing is cleaned up.
class DyingHost : public RecordingHost {
public:
    explicit DyingHost(int dieAt) : dieAt(dieAt) {}
    void Log(const std::string& line) override {
        // Lines are counted from 1 as they come in. Dying at line `dieAt` means that line is never
        // recorded.
        if (++written == dieAt) {
            // `_exit` skips destructors and atexit handlers. Files that are half written or locks
            // that are held remain as they were.
            _exit(0);
        }
        RecordingHost::Log(line);
    }

private:
    int dieAt;
    int written = 0;
};

TEST(RunCutShortTest, AKilledSynchronisationFollowedByANormalOneLosesNothing) {
    // Three browsers in step; then the user adds to one, deletes in another, does both in the
    // Favorites folder.
    auto prepare = [](ProfileUnderTest& profile) {
        const Links links = {
            {"A", "http://a/"}, {"B", "http://b/"}, {"D", "http://d/"}, {"E", "http://e/"}};
        profile.AddFirefox("One", links);
        profile.AddFirefox("Two", links);
        const std::string favorites = profile.AddExplorer("Explorer", links);
        // The first Sync brings the three browsers in step before the user's changes are made.
        EXPECT_TRUE(profile.Sync());
        Links one = links;
        one.emplace_back("N1", "http://n1/");
        profile.home.Folder().Write("One/bookmarks.html", NetscapeFile(one));
        profile.home.Folder().Write(
            "Two/bookmarks.html",
            NetscapeFile({{"A", "http://a/"}, {"B", "http://b/"}, {"E", "http://e/"}}));
        profile.home.Folder().Write("home/Favorites/N2.url",
                                    "[InternetShortcut]\r\nURL=http://n2/\r\n");
        // The Favorites folder loses E and gains N2. One gains N1, so D and E are deletions and N1
        // and N2 are additions.
        EXPECT_TRUE(RemoveFile(favorites + "/E.url"));
        return favorites;
    };
    const Strings deleted = {"http://d/", "http://e/"};

    Strings expected;
    Strings lines;
    {
        ProfileUnderTest reference;
        // A reference profile that runs uninterrupted. It gives both the expected result and the
        // list of lines that each killed run is cut at.
        const std::string favorites = prepare(reference);
        ASSERT_TRUE(reference.Sync());
        lines = reference.LastRunLines();
        const std::vector<Strings> all = AllUrls(reference, favorites);
        expected = all.front();
        ASSERT_EQ(all, std::vector<Strings>(4, expected));
        // The run keeps both additions and applies both deletions, checked as a safeguard on
        // `expected`.
        ASSERT_EQ(expected, (Strings{"http://a/", "http://b/", "http://n1/", "http://n2/"}));
    }
    // The first point at which the run has written a browser, namely the Favorites folder.
    const auto firstWrite =
        std::find(lines.begin(), lines.end(), "- Explorer Favorites updated successfully.");
    ASSERT_NE(firstWrite, lines.end());
    ASSERT_NE(std::find(lines.begin(), lines.end(), "- Bookset saved."), lines.end());

    // Killed as it was to write each line in turn (the header is line 1), then synchronised
    // normally.
    for (int dieAt = 1; dieAt <= static_cast<int>(lines.size()) + 1; ++dieAt) {
        SCOPED_TRACE("killed as it was to log: " +
                     (dieAt == 1 ? "the header" : lines[static_cast<size_t>(dieAt - 2)]));
        ProfileUnderTest profile;
        const std::string favorites = prepare(profile);
        // The killed run happens in a child process. Only its files on disk, shared with this
        // process, outlive it.
        ChildProcess killed([&] {
            DyingHost dying(dieAt);
            profile.SyncWith(dying);
            return 'c';
        });
        // A child that was killed before returning 'c' has no answer. The check is that Answer is
        // 0.
        EXPECT_EQ(killed.Answer(), 0) << "the run ended before it was killed";
        killed.Kill();

        // A normal run afterwards has to repair whatever the killed one left.
        ASSERT_TRUE(profile.Sync());
        const std::vector<Strings> all = AllUrls(profile, favorites);
        ASSERT_EQ(all, std::vector<Strings>(4, all.front())) << "every browser in step";
        const Strings& result = all.front();
        // Both vectors are sorted, as std::includes needs. No expected link may be lost.
        EXPECT_TRUE(std::includes(result.begin(), result.end(), expected.begin(), expected.end()))
            << "lost a link";
        // A deleted link may come back after a cut, but no link outside `expected` and `deleted`
        // may appear.
        for (const std::string& url : result) {
            EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), url) ||
                        std::binary_search(deleted.begin(), deleted.end(), url))
                << url;
        }
        // Until a browser is written, the killed run changed nothing at all.
        if (dieAt - 1 <= firstWrite - lines.begin()) {
            EXPECT_EQ(result, expected);
        }
    }
}

}  // namespace

namespace {

TEST_F(RunTest, ChromiumSynchronisesWithFirefoxAndFavoritesAndThenSettles) {
    const std::string chromium =
        AddChromium("Chromium", {{"Bar", "http://bar/"}}, {{"C", "http://c/"}});
    const std::string firefox = AddFirefox("Firefox", {{"A", "http://a/"}});
    const std::string favorites = AddExplorer("Explorer", {{"D", "http://d/"}});
    settings.BackupOnSync = true;
    // Kept in order to compare it with the backup that the run makes of the Chromium file.
    const std::string original = home.Folder().Read("Chromium/Default/Bookmarks");

    ASSERT_TRUE(Sync());
    const Strings all = {"http://a/", "http://bar/", "http://c/", "http://d/"};
    EXPECT_EQ(Urls(BrowserType::Chromium, chromium), all);
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), all);
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), all);
    const Strings lines = LinesAfterHeader();
    for (const char* line : {"- Chromium Bookmarks backed up.", "- Chromium Bookmarks imported.",
                             "- Chromium Bookmarks updated."}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    const std::string backupLog = home.Folder().Read("profile/Backup/backup.log");
    // Chromium's backup is a .json file named after the stamp, byte for byte the file as the
    // browser wrote it.
    EXPECT_EQ(home.Folder().Read("profile/Backup/Chromium/" +
                                 backupLog.substr(0, backupLog.find('\n')) + ".json"),
              original);
    // The bar holds what it held, under its own id; what came from elsewhere is in "Other".
    const std::string written = home.Folder().Read("Chromium/Default/Bookmarks");
    // Checked in the written text because the id is not visible through Urls.
    EXPECT_NE(written.find("\"id\": \"4\",\n            \"name\": \"Bar\""), std::string::npos)
        << written;

    // A link added in Explorer and one deleted in Firefox reach every browser.
    home.Folder().Write("home/Favorites/E.url", "[InternetShortcut]\r\nURL=http://e/\r\n");
    std::string firefoxText = home.Folder().Read("Firefox/bookmarks.html");
    const size_t line = firefoxText.find("http://c/");
    ASSERT_NE(line, std::string::npos);
    firefoxText.erase(firefoxText.rfind('\n', line) + 1,
                      firefoxText.find('\n', line) - firefoxText.rfind('\n', line));
    home.Folder().Write("Firefox/bookmarks.html", firefoxText);
    // E was added in Explorer and C deleted in Firefox. Both have to reach Chromium and the
    // Bookset too.
    ASSERT_TRUE(Sync());
    const Strings now = {"http://a/", "http://bar/", "http://d/", "http://e/"};
    EXPECT_EQ(Urls(BrowserType::Chromium, chromium), now);
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), now);
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), now);
    EXPECT_EQ(Urls(BrowserType::BooksetFile, Path("profile/bookmarks.cbm")), now);

    // Nothing churns: further runs leave every file as it is.
    settings.BackupOnSync = false;
    ASSERT_TRUE(Sync());
    const std::vector<std::string> files = {"Chromium/Default/Bookmarks", "Firefox/bookmarks.html",
                                            "profile/bookmarks.cbm"};
    std::vector<std::string> settled;
    for (const std::string& file : files) {
        settled.push_back(home.Folder().Read(file));
    }
    // Two more runs have to leave each of the three files byte for byte as the settled run wrote
    // them.
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Sync());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(home.Folder().Read(files[i]), settled[i]) << files[i];
    }
    EXPECT_EQ(Urls(BrowserType::InternetExplorer, favorites), now);
}

TEST_F(RunTest, ChromiumKeepsWhatItCannotHoldAliveAndRefusesAFileThatFailsItsChecksum) {
    const std::string chromium = AddChromium("Chromium", {}, {{"C", "http://c/"}});
    const std::string firefox = home.Folder().Write(
        "Firefox/bookmarks.html",
        "<DL><p>\n    <DT><A HREF=\"http://a/\">A</A>\n    <DT><A>No address</A>\n</DL><p>\n");
    AddBrowser(BrowserType::Firefox, "Firefox", firefox);
    // The second run checks that the entry, missing from Chromium after the first one, is still
    // not taken as deleted.
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Sync());
    EXPECT_NE(home.Folder().Read("Firefox/bookmarks.html").find(">No address</A>"),
              std::string::npos)
        << "missing from Chromium, which cannot hold it, is no deletion";
    EXPECT_EQ(home.Folder().Read("Chromium/Default/Bookmarks").find("No address"),
              std::string::npos);

    // The browser changed a title behind a checksum that no longer matches: not ours to read.
    std::string text = home.Folder().Read("Chromium/Default/Bookmarks");
    const size_t title = text.find("\"name\": \"C\"");
    ASSERT_NE(title, std::string::npos);
    // The length 11 is that of "\"name\": \"C\"", so only the title letter changes and the stored
    // checksum no longer matches.
    text.replace(title, 11, "\"name\": \"X\"");
    home.Folder().Write("Chromium/Default/Bookmarks", text);
    home.Folder().Write("Firefox/bookmarks.html",
                        "<DL><p>\n    <DT><A HREF=\"http://a/\">A</A>\n</DL><p>\n");
    ASSERT_TRUE(Sync());
    const Strings lines = host.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "- Error importing Chromium Bookmarks"),
              lines.end());
    // Chromium is not written either: a file that could not be read is not replaced.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "- Error saving Chromium Bookmarks."),
              lines.end());
    EXPECT_EQ(home.Folder().Read("Chromium/Default/Bookmarks"), text);
    // The sorted "" belongs to the entry without an address. C stays in Firefox, although Chromium
    // could not be read and Firefox no longer held C before this run.
    EXPECT_EQ(Urls(BrowserType::Firefox, firefox), (Strings{"", "http://a/", "http://c/"}))
        << "nothing deleted while a source could not be read";
}

TEST_F(RunTest, RunningChromiumIsFoundByTheLockOfItsProfile) {
    const std::string chromium = AddChromium("Chromium", {}, {{"C", "http://c/"}});
    const std::string original = home.Folder().Read("Chromium/Default/Bookmarks");
    char host_name[256] = {};
    // The buffer is zeroed and one byte is kept back, so the name stays terminated even if it
    // fills the buffer.
    ASSERT_EQ(gethostname(host_name, sizeof host_name - 1), 0);
    const std::string lock = Path("Chromium/SingletonLock");
    // The lock names this host and this test's own process id, which is running, so Chromium looks
    // like it is open.
    ASSERT_EQ(
        symlink((std::string(host_name) + "-" + std::to_string(getpid())).c_str(), lock.c_str()),
        0);
    // No answers are scripted, which cancels the run. It ends early, before the header.
    EXPECT_FALSE(Sync()) << "no answer cancels";
    EXPECT_EQ(host.Questions(), (Strings{"close: Chromium"}));
    EXPECT_TRUE(host.Lines().empty());
    // The Chromium file is left untouched by the cancelled run.
    EXPECT_EQ(home.Folder().Read("Chromium/Default/Bookmarks"), original);

    // A lock left behind by a browser that has ended holds nothing.
    ASSERT_TRUE(RemoveFile(lock));
    // The lock now points at a process that is not running, so the run asks nothing and goes
    // ahead.
    ASSERT_EQ(symlink((std::string(host_name) + "-999999999").c_str(), lock.c_str()), 0);
    EXPECT_TRUE(Sync());
}

}  // namespace
