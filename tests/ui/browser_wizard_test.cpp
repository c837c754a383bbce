// Tests of the add-browser wizard driven with the mouse and the keyboard: the checks on every
// page, moving back, the name and the summary, the choosers, and the result.
#include "ui/browser_wizard.h"

#include <map>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/file_system.h"
#include "support/chromium_files.h"
#include "support/gui_driver.h"
#include "support/places_fixture.h"
#include "support/scoped_environment.h"
#include "ui/browser_wizard_page.h"

namespace {

using Strings = std::vector<std::string>;

// These radio labels on page 2 are used for the two profile-database kinds.
constexpr char kChromiumLabel[] = "Chromium, Chrome, Brave, Edge, Vivaldi, Opera";
constexpr char kPlacesLabel[] = "Firefox (places database)";

// Clicks the middle of row `row` of `list`, as a user choosing it.
void ClickRow(wxListCtrl* list, long row) {
    // GetItemRect fails for a row that does not exist; the assertion then returns from this helper
    // only.
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    // The simulator moves the real pointer in screen coordinates, so the window is raised and the
    // row's centre converted from client coordinates.
    wxGetTopLevelParent(list)->Raise();
    wxUIActionSimulator simulator;
    simulator.MouseMove(list->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
    simulator.MouseClick();
}

// The rows of `list`: its three columns joined by " | ".
Strings Rows(wxListCtrl* list) {
    Strings rows;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        std::string text;
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            text += (column > 0 ? " | " : "") + list->GetItemText(row, column).utf8_string();
        }
        rows.push_back(text);
    }
    return rows;
}

// Marks the user-data folder `folder` as held by a running browser (this process).
void HoldChromiumFolder(const std::string& folder) {
    // One byte is held back so the name stays terminated if gethostname truncates it. The link's
    // target is this host's name and this process's id, a process that is alive for the whole
    // test.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ASSERT_EQ(symlink((std::string(host) + "-" + std::to_string(getpid())).c_str(),
                      JoinPath(folder, "SingletonLock").c_str()),
              0);
}

class BrowserWizardTest : public ::testing::Test {
protected:
    BrowserWizardTest() {
        // Both variables are unset, so nothing from the environment running the tests changes what
        // the wizard finds or offers.
        home.Environment().Unset("FAVORITES");
        home.Environment().Unset("CHROME_CONFIG_HOME");
        CreateFolderTree(home.Home());
        registered = home.Folder().Write("registered/bookmarks.html", "<DL><p>\n</DL><p>\n");
        bookmarks = home.Folder().Write("new/bookmarks.html", "<DL><p>\n</DL><p>\n");
        // One browser is already registered, with a name and a file; the name-taken and detour
        // cases collide with it.
        browsers = {{1, "Firefox", BrowserType::Firefox, registered, "/usr/bin/firefox"}};
        // Kinds missing from `installed` get an empty list, since operator[] inserts one. One kind
        // has two programs, so it is offered as a list.
        installed[BrowserType::Firefox] = {"/usr/bin/firefox"};
        installed[BrowserType::Mozilla] = {"/usr/bin/mozilla", "/opt/seamonkey/seamonkey"};
    }

    // wx top-level windows are removed with Destroy, not delete.
    ~BrowserWizardTest() override {
        if (wizard != nullptr) {
            wizard->Destroy();
        }
    }

    void MakeWizard(bool withWelcome) {
        // The lambda reads `installed` when it is called, so later changes to the map are seen.
        wizard = new BrowserWizard(nullptr, withWelcome, browsers, wxNullBitmap,
                                   [this](BrowserType type) { return installed[type]; });
    }

    // Runs the wizard while `script` drives it; false when it was cancelled.
    bool Run() {
        // Every script step queued before Run executes while the wizard's modal loop runs; Run's
        // result is true only when the wizard finished.
        const bool finished = script.Drive([this] { return wizard->Run(result); });
        EXPECT_EQ(script.Failure(), "");
        return finished;
    }

    int CurrentPage() const {
        // Gives 0 when the current page is not a BrowserWizardPage.
        auto* page = dynamic_cast<BrowserWizardPage*>(wizard->GetCurrentPage());
        return page != nullptr ? page->PageNumber() : 0;
    }
    BrowserWizardPage* Page(int number) const { return wizard->Page(number); }

    // Script steps, each one what a user does.
    void OnPage(int number) {
        // The helpers below only queue steps; nothing runs until Run. A test therefore builds its
        // whole script first and checks values afterwards.
        script.WaitFor("page " + std::to_string(number),
                       [this, number] { return CurrentPage() == number; });
    }
    void Press(int button) {
        script.Then([this, button] { gui::Click(wizard->FindWindow(button)); });
    }
    // Waits for page `from` first, so a refused Forward that stays on the page is seen by the next
    // OnPage.
    void Next(int from) {
        OnPage(from);
        Press(wxID_FORWARD);
    }
    void Choose(const char* label) {
        OnPage(2);
        // Waiting until the button reads checked keeps a following Next from racing the click.
        script.Then([this, label] { gui::Click(gui::FindByLabel(Page(2), label)); })
            .WaitFor(std::string("a click on ") + label, [this, label] {
                return static_cast<wxRadioButton*>(gui::FindByLabel(Page(2), label))->GetValue();
            });
    }
    // Waits until the field shows exactly `text`; an empty `text` clears the field.
    void Type(int page, wxTextCtrl* field, const std::string& text) {
        OnPage(page);
        script.Then([field, text] { gui::TypeInto(field, text); })
            .WaitFor("\"" + text + "\" typed",
                     [field, text] { return field->GetValue().utf8_string() == text; });
    }
    void Messages(size_t count) {
        // `count` is the total number of messages shown so far, not the number of new ones.
        script.WaitFor(std::to_string(count) + " message boxes",
                       [this, count] { return recorder.messages.size() == count; });
    }
    void Shot(const std::string& name) { script.Shot(name); }
    // From page 2 with `label` chosen to page 3, to page 4 with `path`, to page 5 with `name`.
    void ToLocation(const char* label) {
        Choose(label);
        Next(2);
    }
    void ToName(const char* label, const std::string& path) {
        ToLocation(label);
        Type(3, Page(3)->PathField(), path);
        Next(3);
    }
    void ToFinish(const char* label, const std::string& path, const std::string& name) {
        ToName(label, path);
        Type(4, Page(4)->NameField(), name);
        Next(4);
    }

    IsolatedHome home;
    std::string registered;
    std::string bookmarks;
    BrowserList browsers;
    std::map<BrowserType, Strings> installed;
    BrowserWizard* wizard = nullptr;
    NewBrowser result;
    gui::Script script;
    gui::DialogRecorder recorder;
};

TEST_F(BrowserWizardTest, EachCheckRefusesWithItsMessageAndKeepsThePage) {
    constexpr char kNotFound[] =
        "Unable to locate the selected browser on this system.\r\n\r\nPlease verify the browser "
        "is installed then try again.";
    struct Case {
        const char* what;
        // These steps run before Next(page) presses Forward; an empty step leaves page 2 with no
        // kind chosen.
        std::function<void()> reach;  // steps up to the wrong answer on `page`
        int page;
        std::string message;
    } const kCases[] = {
        {"no kind", [] {}, 2, "You must select a browser to continue."},
        {"not installed", [this] { Choose("Netscape 6"); }, 2, kNotFound},
        {"no favorites folder",
         [this] {
             ToLocation("Internet Explorer");
             Type(3, Page(3)->PathField(), "");
         },
         3, "The specified favorites folder does not exist."},
        {"no bookmarks file",
         [this] {
             ToLocation("Firefox");
             Type(3, Page(3)->PathField(), home.Folder() / "new/none.html");
         },
         3, "The specified bookmarks.html file does not exist."},
        {"registered by a detour",
         [this] {
             ToLocation("Firefox");
             Type(3, Page(3)->PathField(), home.Folder() / "new/../registered/bookmarks.html");
         },
         3, "The specified bookmarks are already synchronized with Corvonest."},
        {"no name",
         [this] {
             ToName("Firefox", bookmarks);
             Type(4, Page(4)->NameField(), "");
         },
         4, "No browser name was specified."},
        {"name taken",
         [this] {
             ToName("Firefox", bookmarks);
             Type(4, Page(4)->NameField(), "Firefox");
         },
         4, "The specified browser name is not unique."},
    };
    // The profile folder is made and held before its cases are built, since the running case
    // captures the path by value.
    const std::string running =
        home.Folder().Write("running/Default/Bookmarks", testing_chromium::ChromiumFile({}));
    HoldChromiumFolder(home.Folder() / "running");
    const Case kProfileCases[] = {
        {"no Chromium profile",
         [this] {
             ToLocation(kChromiumLabel);
             Type(3, Page(3)->PathField(), home.Folder() / "new");
         },
         3, "The specified Bookmarks file does not exist."},
        {"no Firefox database",
         [this] {
             ToLocation(kPlacesLabel);
             Type(3, Page(3)->PathField(), home.Folder() / "new");
         },
         3, "The specified places.sqlite file does not exist."},
        {"browser running",
         [this, running] {
             ToLocation(kChromiumLabel);
             Type(3, Page(3)->PathField(), running);
         },
         3,
         "The browser is running with these bookmarks.\r\n\r\nPlease close the browser then "
         "try again."},
    };
    // Pointers join the two arrays into one sequence of cases.
    std::vector<const Case*> cases;
    for (const Case& c : kCases) {
        cases.push_back(&c);
    }
    for (const Case& c : kProfileCases) {
        cases.push_back(&c);
    }
    int shot = 0;
    // Each case starts a wizard without its welcome page. It goes forward from c.page, expects
    // exactly one warning while still on that page, then cancels, so Run returns false.
    for (const Case* each : cases) {
        const Case& c = *each;
        SCOPED_TRACE(c.what);
        // The messages, the wizard and the script are all reset, so no case sees another's steps
        // or messages.
        recorder.messages.clear();
        MakeWizard(false);
        c.reach();
        Next(c.page);
        Messages(1);
        OnPage(c.page);
        Shot("wizard-refused-" + std::to_string(++shot));
        Press(wxID_CANCEL);
        EXPECT_FALSE(Run());
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].message, c.message);
        // Warnings use this caption; the discard question below uses an upper-case one.
        EXPECT_EQ(recorder.messages[0].caption, "Corvonest");
        EXPECT_TRUE(recorder.messages[0].style & wxICON_WARNING);
        EXPECT_TRUE(recorder.messages[0].style & wxOK);
        wizard->Destroy();
        wizard = nullptr;
        script.Clear();
    }
}

TEST_F(BrowserWizardTest, WelcomeToFinishGivesTheAnswers) {
    // The path is long enough that the summary shortens it to "..." and its last 30 characters.
    const std::string path =
        home.Folder().Write("profiles/abcdefgh.default-release/bookmarks.html", "<DL><p>\n");
    MakeWizard(true);
    OnPage(1);
    Shot("wizard-page-1");
    Next(1);
    Choose("Firefox");
    Shot("wizard-page-2");
    Next(2);
    Type(3, Page(3)->PathField(), path);
    Shot("wizard-page-3");
    Next(3);
    // Page 4 comes filled with the kind's name before anything is typed.
    script.WaitFor("the kind's name",
                   [this] { return Page(4)->NameField()->GetValue() == "Firefox"; });
    Shot("wizard-page-4");
    Type(4, Page(4)->NameField(), "My Fox");
    Next(4);
    OnPage(5);
    Shot("wizard-page-5");
    std::string summary;
    // The summary is read on page 5, before Forward ends the wizard.
    script.Then([&] { summary = Page(5)->InfoText()->GetLabel().utf8_string(); });
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());

    EXPECT_EQ(summary,
              "Browser bookmarks to add:\r\n   Description: My Fox\r\n   Browser: "
              "Firefox\r\n   Bookmarks: ..." +
                  path.substr(path.size() - 30));
    EXPECT_EQ(result.type, BrowserType::Firefox);
    // The kind has a single installed program, which is taken without asking.
    EXPECT_EQ(result.appPath, "/usr/bin/firefox");
    EXPECT_EQ(result.bookPath, path);
    EXPECT_EQ(result.name, "My Fox");
    EXPECT_FALSE(result.discard);
    EXPECT_TRUE(recorder.messages.empty());
}

// Back from page 3 with a missing file gives no message, and the path is kept. Going back from
// page 4 and forward again replaces the typed "Mine" with the kind's name. Back from page 4 with
// an empty name is not refused either.
TEST_F(BrowserWizardTest, BackIsNeverRefusedAndTheNameIsReplaced) {
    MakeWizard(false);
    ToLocation("Firefox");
    Type(3, Page(3)->PathField(), home.Folder() / "new/none.html");
    OnPage(3);
    Press(wxID_BACKWARD);
    Next(2);
    script.WaitFor("the path kept", [this] {
        return Page(3)->PathField()->GetValue().utf8_string() == home.Folder() / "new/none.html";
    });
    Type(3, Page(3)->PathField(), bookmarks);
    Next(3);
    Type(4, Page(4)->NameField(), "Mine");
    OnPage(4);
    Press(wxID_BACKWARD);
    Next(3);
    script.WaitFor("the kind's name again",
                   [this] { return Page(4)->NameField()->GetValue() == "Firefox"; });
    Type(4, Page(4)->NameField(), "");
    OnPage(4);
    Press(wxID_BACKWARD);
    OnPage(3);
    Press(wxID_CANCEL);
    EXPECT_FALSE(Run());
    // No message at all was shown during the whole back-and-forth.
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
}

TEST_F(BrowserWizardTest, DiscardIsAskedBeforeFinishing) {
    MakeWizard(false);
    ToFinish("Firefox", bookmarks, "Fox");
    OnPage(5);
    script.Then([this] { gui::Click(Page(5)->DiscardBox()); }).WaitFor("the box ticked", [this] {
        return Page(5)->DiscardBox()->GetValue();
    });
    // Answers are used in order: the first No keeps the wizard on page 5, and the second Yes lets
    // it finish, so the question is shown twice.
    recorder.answers = {wxID_NO, wxID_YES};
    Press(wxID_FORWARD);
    Messages(1);
    OnPage(5);
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());

    ASSERT_EQ(recorder.messages.size(), 2u);
    for (const gui::ShownMessage& message : recorder.messages) {
        EXPECT_EQ(message.message,
                  "The browser's current bookmarks will be deleted.\nAre you sure?");
        EXPECT_EQ(message.caption, "CORVONEST");
        EXPECT_TRUE(message.style & wxYES_NO);
        EXPECT_TRUE(message.style & wxICON_QUESTION);
    }
    EXPECT_TRUE(result.discard);
    EXPECT_EQ(result.name, "Fox");
}

TEST_F(BrowserWizardTest, InternetExplorerStartsAtTheFavoritesFolder) {
    // The favorites-folder kind offers the isolated home's Favorites folder.
    const std::string favorites = home.Home() + "/Favorites";
    MakeWizard(false);
    ToLocation("Internet Explorer");
    script.WaitFor("the Favorites folder offered",
                   [&] { return Page(3)->PathField()->GetValue().utf8_string() == favorites; });
    // The placeholder typed here ends up as the real folder path, as the checks after Run show.
    Type(3, Page(3)->PathField(), "$FAVORITES$");
    Next(3);
    OnPage(4);
    Press(wxID_FORWARD);
    OnPage(5);
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Page(3)->PathField()->GetValue().utf8_string(), favorites);
    // This kind has no program path, and its name defaults to the kind's label.
    EXPECT_EQ(result.bookPath, favorites);
    EXPECT_EQ(result.appPath, "");
    EXPECT_EQ(result.name, "Internet Explorer");
    EXPECT_TRUE(FolderExists(favorites));
}

TEST_F(BrowserWizardTest, SeveralProgramFilesAreOfferedInAList) {
    std::vector<wxSize> offered;
    // Returning wxID_NONE leaves the dialog open, so the script drives it with real clicks.
    recorder.choose = [&](wxDialog& dialog) {
        offered.push_back(dialog.GetSize());
        EXPECT_EQ(dialog.GetTitle(), "Corvonest");
        return int(wxID_NONE);
    };
    const auto list = [this] { return dynamic_cast<wxSingleChoiceDialog*>(recorder.openChooser); };
    MakeWizard(false);
    Choose("Mozilla (1.2 or newer)");
    Next(2);
    // Cancelling the list refuses Forward silently and keeps page 2.
    script.WaitFor("the list", [&] { return list() != nullptr; })
        .Shot("wizard-program-list")
        .Then([&] { gui::Click(list()->FindWindow(wxID_CANCEL)); })
        .WaitFor("the list closed", [&] { return list() == nullptr; });
    Next(2);
    // Choosing entry 1 takes the second program in `installed`, "/opt/seamonkey/seamonkey", and
    // moves on to page 3.
    script.WaitFor("the list again", [&] { return list() != nullptr; })
        .Then([&] { list()->SetSelection(1); })
        .Then([&] { gui::Click(list()->FindWindow(wxID_OK)); });
    OnPage(3);
    Press(wxID_CANCEL);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(recorder.messages.empty()) << "a cancelled list refuses silently";
    EXPECT_EQ(recorder.choosers, (Strings{"wxSingleChoiceDialog", "wxSingleChoiceDialog"}));
    ASSERT_EQ(offered.size(), 2u);
    // Only the first list's size is checked, at 350 by 250.
    EXPECT_EQ(offered[0], wxSize(350, 250));
    EXPECT_EQ(Page(2)->AppPath(), "/opt/seamonkey/seamonkey");
}

TEST_F(BrowserWizardTest, BrowseTakesThePathFromTheChooser) {
    const std::string other = home.Folder() / "Other Favorites";
    CreateFolderTree(other);
    Strings seen;
    recorder.choose = [&](wxDialog& dialog) {
        if (auto* folder = dynamic_cast<wxDirDialog*>(&dialog)) {
            seen.push_back("folder|" + folder->GetMessage().utf8_string());
        } else if (auto* file = dynamic_cast<wxFileDialog*>(&dialog)) {
            // The style is masked to the open and save bits, so the check only sees wxFD_OPEN.
            seen.push_back("file|" + file->GetMessage().utf8_string() + "|" +
                           file->GetWildcard().utf8_string() + "|" +
                           std::to_string(file->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE)));
        }
        return int(wxID_NONE);
    };
    const auto browse = [this] { gui::Click(gui::FindByLabel(Page(3), "Browse")); };
    const auto chooserOpen = [this] { return recorder.openChooser != nullptr; };
    const auto path = [this] { return Page(3)->PathField()->GetValue().utf8_string(); };
    MakeWizard(false);
    ToLocation("Internet Explorer");
    OnPage(3);
    script.Then(browse)
        .WaitFor("the folder chooser", chooserOpen)
        .Shot("wizard-browse-folder")
        .Answer(recorder, other)
        .WaitFor("the folder chosen", [&] { return path() == other; });
    OnPage(3);
    // Back to page 2 to change the kind; page 3 then offers a file chooser instead of a folder
    // chooser.
    Press(wxID_BACKWARD);
    Choose("Firefox");
    Next(2);
    OnPage(3);
    script.Then(browse)
        .WaitFor("the file chooser", chooserOpen)
        .Answer(recorder, bookmarks)
        .WaitFor("the file chosen", [&] { return path() == bookmarks; })
        .Then(browse)
        .WaitFor("the file chooser again", chooserOpen)
        .Then([&] { gui::CancelChooser(recorder); })
        .WaitFor("the chooser closed", [&] { return !chooserOpen(); });
    OnPage(3);
    Press(wxID_CANCEL);
    EXPECT_FALSE(Run());
    const std::string kind =
        "Bookmarks file (*.html)|*.html|All files (*.*)|*.*|" + std::to_string(wxFD_OPEN);
    EXPECT_EQ(seen, (Strings{"folder|Select a Directory", "file|Browse Bookmarks File|" + kind,
                             "file|Browse Bookmarks File|" + kind}));
    // The second file chooser was cancelled, so the path chosen through the first one stays.
    EXPECT_EQ(path(), bookmarks) << "a cancelled chooser leaves the path";
}

// Page 3 lists the Chromium profiles found; a click on one fills the path, and the location of
// a profile that has no Bookmarks file yet is taken.
TEST_F(BrowserWizardTest, ChromiumProfileIsChosenFromTheList) {
    const TempFolder& folder = home.Folder();
    // The profile names come from this file's info_cache. "Profile 1" has only Preferences, so its
    // Bookmarks path does not exist yet.
    folder.Write("config/google-chrome/Local State",
                 R"({"profile": {"info_cache": {"Default": {"name": "Person 1"},
                                                "Profile 1": {"name": "Work"}}}})");
    const std::string personal =
        folder.Write("config/google-chrome/Default/Bookmarks", testing_chromium::ChromiumFile({}));
    folder.Write("config/google-chrome/Profile 1/Preferences", "{}");
    const std::string work = folder / "config/google-chrome/Profile 1/Bookmarks";
    // A second browser's folder under the same config folder adds a third row.
    const std::string brave = folder.Write("config/BraveSoftware/Brave-Browser/Default/Bookmarks",
                                           testing_chromium::ChromiumFile({}));
    const auto path = [this] { return Page(3)->PathField()->GetValue().utf8_string(); };
    Strings rows;
    MakeWizard(false);
    ToLocation(kChromiumLabel);
    script
        .WaitFor("the profiles listed",
                 [this] {
                     // The list must be shown with all three profiles before the rows are read.
                     return Page(3)->ProfileList()->IsShown() &&
                            Page(3)->ProfileList()->GetItemCount() == 3;
                 })
        .WaitFor("the first one offered", [&] { return path() == personal; })
        .Then([&] { rows = Rows(Page(3)->ProfileList()); })
        .Shot("wizard-chromium-profiles")
        .Then([this] { ClickRow(Page(3)->ProfileList(), 1); })
        .WaitFor("the chosen profile's location", [&] { return path() == work; })
        .Shot("wizard-chromium-profile-chosen");
    Next(3);
    script.WaitFor("the kind's name",
                   [this] { return Page(4)->NameField()->GetValue() == "Chromium"; });
    Next(4);
    OnPage(5);
    Shot("wizard-chromium-summary");
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());

    // The rows are ordered as the profiles were found, and each shows its browser, profile name
    // and Bookmarks path. The chosen work path, with no file yet, becomes the result.
    EXPECT_EQ(rows, (Strings{"Google Chrome | Person 1 | " + personal,
                             "Google Chrome | Work | " + work, "Brave | Default | " + brave}));
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
    EXPECT_EQ(result.type, BrowserType::Chromium);
    EXPECT_EQ(result.bookPath, work);
    EXPECT_EQ(result.appPath, "");
    EXPECT_EQ(result.name, "Chromium");
}

// The Firefox profiles are listed with the default one first and offered; Browse looks for
// places.sqlite; another kind hides the list.
TEST_F(BrowserWizardTest, FirefoxProfileIsOfferedAndBrowseLooksForItsDatabase) {
    const TempFolder& folder = home.Folder();
    // The default profile comes second in the file but must be listed and offered first.
    folder.Write("home/.mozilla/firefox/profiles.ini",
                 "[Profile1]\nName=old\nIsRelative=1\nPath=old.profile\n\n"
                 "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n"
                 "Default=1\n");
    const std::string firefox = home.Home() + "/.mozilla/firefox";
    for (const char* profile : {"old.profile", "abcd.default-release"}) {
        ASSERT_TRUE(CreateFolderTree(firefox + "/" + profile));
        // Both profiles get a places.sqlite, so the default one is offered as a valid path.
        ASSERT_TRUE(places_fixture::CreateEmpty(firefox + "/" + profile + "/places.sqlite", 80));
    }
    const std::string chosen = firefox + "/abcd.default-release";
    Strings seen;
    recorder.choose = [&](wxDialog& dialog) {
        if (auto* file = dynamic_cast<wxFileDialog*>(&dialog)) {
            seen.push_back(file->GetDirectory().utf8_string() + "|" +
                           file->GetWildcard().utf8_string());
        }
        // Returning wxID_CANCEL closes the chooser at once, leaving the path as it was.
        return int(wxID_CANCEL);
    };
    const auto path = [this] { return Page(3)->PathField()->GetValue().utf8_string(); };
    Strings rows;
    MakeWizard(false);
    ToLocation(kPlacesLabel);
    script.WaitFor("the default profile offered", [&] { return path() == chosen; })
        .Then([&] { rows = Rows(Page(3)->ProfileList()); })
        .Shot("wizard-places-profiles")
        .Then([this] { gui::Click(gui::FindByLabel(Page(3), "Browse")); })
        .WaitFor("the chooser", [&] { return seen.size() == 1; });
    Next(3);
    // Page 4 names this kind with its own default name.
    script.WaitFor("the kind's name",
                   [this] { return Page(4)->NameField()->GetValue() == "Firefox (places)"; });
    Press(wxID_BACKWARD);
    OnPage(3);
    Press(wxID_BACKWARD);
    Choose("Firefox");
    Next(2);
    // Switching back to the html-file kind hides the profile list but keeps the path.
    script.WaitFor("the list hidden", [this] { return !Page(3)->ProfileList()->IsShown(); })
        .Shot("wizard-firefox-without-list");
    Press(wxID_CANCEL);
    EXPECT_FALSE(Run());

    EXPECT_EQ(rows, (Strings{"Firefox | default-release | " + chosen,
                             "Firefox | old | " + firefox + "/old.profile"}));
    // The file chooser opens in the chosen profile's folder with the database filter first.
    EXPECT_EQ(seen, Strings{chosen +
                            "|Firefox database (places.sqlite)|places.sqlite|All files (*.*)|*.*"});
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
    EXPECT_EQ(path(), chosen) << "the path stays when the kind changes";
}

}  // namespace
