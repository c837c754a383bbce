// Tests of adding and removing browsers through the wizard and the message boxes, as the
// configuration frame runs them: the settings file, the shown list, the purge and the first
// import.
#include "ui/wizard_flow_host.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/run_controller.h"
#include "app/settings_session.h"
#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "support/bookmark_trees.h"
#include "support/gui_driver.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"
#include "ui/browser_wizard.h"
#include "ui/browser_wizard_page.h"

namespace {

using Strings = std::vector<std::string>;
using testing_trees::TopLevelUrls;

// What one pass of the wizard is given.
struct Answers {
    // Matched against the labels of the radio buttons on page 2 through gui::FindByLabel, for
    // example "Firefox" or "Internet Explorer".
    const char* kind;  // the radio button's label
    std::string path;
    std::string name;
    // When true, Drive ticks the box on page 5. In the purge test this leads to the question about
    // deleting the browser's current bookmarks.
    bool discard = false;
};

// Declaration order matters here: runs and flow call Profile() and SettingsPath(), which read
// home, so home must stay declared before them. The list box is a child of frame, so it goes away
// when the frame is destroyed.
class WizardFlowTest : public ::testing::Test {
protected:
    // Both the home and profile folders are made before any test runs, so the settings file and
    // the Backup folder under the profile have a place to go.
    WizardFlowTest() {
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.Home());
        CreateFolderTree(Profile());
        frame->Show();
    }
    ~WizardFlowTest() override { frame->Destroy(); }

    std::string Profile() const { return home.Folder() / "profile"; }
    std::string SettingsPath() const { return Profile() + "/corvonest.cps"; }
    // Gives "<missing>" when the section or key is absent. This lets a test check that a removed
    // browser's section is gone, as with "Browser 2" after the removal.
    std::string Setting(const std::string& section, const std::string& key) const {
        return IniFile::Load(SettingsPath()).Get(section, key).value_or("<missing>");
    }
    std::string Firefox(const std::string& folder, const std::string& url) {
        return home.Folder().Write(
            folder + "/bookmarks.html",
            "<DL><p>\n    <DT><A HREF=\"" + url + "\">" + url + "</A>\n</DL><p>\n");
    }
    Strings Rows() const {
        Strings rows;
        for (const wxString& row : list->GetStrings()) {
            rows.push_back(row.utf8_string());
        }
        return rows;
    }

    // The wizard on the screen, or null.
    static BrowserWizard* OpenWizard() {
        // Only a modal BrowserWizard counts, so a wizard that has been built but not yet shown, or
        // one that is closing, is ignored.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* wizard = dynamic_cast<BrowserWizard*>(window);
            if (wizard != nullptr && wizard->IsModal()) {
                return wizard;
            }
        }
        return nullptr;
    }
    // Yields 0 when no wizard is open or its current page is not a BrowserWizardPage. OnPage then
    // keeps waiting instead of dereferencing null.
    static int CurrentPage() {
        BrowserWizard* wizard = OpenWizard();
        auto* page = wizard != nullptr ? dynamic_cast<BrowserWizardPage*>(wizard->GetCurrentPage())
                                       : nullptr;
        return page != nullptr ? page->PageNumber() : 0;
    }
    // Adds a wait step to the script rather than blocking now; the steps only run while
    // script.Drive is showing the wizard.
    void OnPage(int number) {
        script.WaitFor("page " + std::to_string(number),
                       [number] { return CurrentPage() == number; });
    }
    void Press(int button) {
        script.Then([button] { gui::Click(OpenWizard()->FindWindow(button)); });
    }
    // The field is passed as a function because the wizard does not exist yet when the steps are
    // queued. Each step looks it up again, and the step is done only once the field reads exactly
    // text.
    void Type(int page, std::function<wxTextCtrl*()> field, const std::string& text) {
        OnPage(page);
        script.Then([field, text] { gui::TypeInto(field(), text); })
            .WaitFor("\"" + text + "\" typed",
                     [field, text] { return field()->GetValue().utf8_string() == text; });
    }
    // Drives one wizard from its first page to `last` (6: finished) with `answers`.
    void Drive(bool first, const Answers& answers, int last = 6) {
        // Pages are looked up through whichever wizard is open when the step runs, so each pass of
        // Drive works with its own wizard.
        const auto page = [](int number) { return OpenWizard()->Page(number); };
        // Only a first pass starts on page 1. Later passes in the same AddBrowsers call, after a
        // Yes to "add another", are driven from page 2.
        if (first) {
            OnPage(1);
            // `return Press(...)` returns a void expression: it queues the Cancel click and ends
            // Drive.
            if (last == 1) {
                return Press(wxID_CANCEL);
            }
            Press(wxID_FORWARD);
        }
        OnPage(2);
        if (last == 2) {
            return Press(wxID_CANCEL);
        }
        const char* kind = answers.kind;
        // The radio selection is awaited after the click because the click only takes effect once
        // events are processed.
        script.Then([page, kind] { gui::Click(gui::FindByLabel(page(2), kind)); })
            .WaitFor(kind, [page, kind] {
                return static_cast<wxRadioButton*>(gui::FindByLabel(page(2), kind))->GetValue();
            });
        Press(wxID_FORWARD);
        // With last 3, Cancel is pressed on page 3 before any path is typed.
        if (last == 3) {
            OnPage(3);
            return Press(wxID_CANCEL);
        }
        Type(
            3, [page] { return page(3)->PathField(); }, answers.path);
        Press(wxID_FORWARD);
        Type(
            4, [page] { return page(4)->NameField(); }, answers.name);
        // With last 4, the name has been typed but Cancel is pressed instead of Forward.
        Press(last == 4 ? wxID_CANCEL : wxID_FORWARD);
        if (last == 4) {
            return;
        }
        OnPage(5);
        if (answers.discard) {
            script.Then([page] { gui::Click(page(5)->DiscardBox()); })
                .WaitFor("the box ticked", [page] { return page(5)->DiscardBox()->GetValue(); });
        }
        // With the default last of 6, Forward on page 5 finishes the wizard.
        Press(last == 5 ? wxID_CANCEL : wxID_FORWARD);
    }

    IsolatedHome home;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Corvonest");
    wxListBox* list = new wxListBox(frame, wxID_ANY);
    SettingsSession session;
    AppSettings settings;
    BrowserList browsers;
    RecordingHost runHost;
    // The run controller reports its output to runHost, whose Lines() the tests inspect, for
    // example for "Import new browser completed.".
    RunController runs{runHost, settings, browsers, Profile() + "/bookmarks.cbm",
                       Profile() + "/Backup"};
    // The lookup gives /usr/bin/firefox for Firefox and an empty list for every other type.
    WizardFlowHost host{frame, list, wxNullBitmap, [](BrowserType type) {
                            return type == BrowserType::Firefox ? Strings{"/usr/bin/firefox"}
                                                                : Strings{};
                        }};
    // Each first import goes through runs.RunImportNewBrowser, so every browser added here is
    // merged with the bookset at bookmarks.cbm.
    BrowserFlow flow{
        host, session, SettingsPath(), Profile() + "/Backup", settings, browsers, [this] {
            return runs.RunImportNewBrowser();
        }};
    gui::Script script;
    gui::DialogRecorder recorder;
};

TEST_F(WizardFlowTest, AddThreeRemoveTheSecond) {
    const std::string one = Firefox("one", "http://one/");
    const std::string two = Firefox("two", "http://two/");
    const std::string three = Firefox("three", "http://three/");
    // Yes, Yes, No to the three "add another browser" questions gives three wizard passes; the No
    // ends AddBrowsers.
    recorder.answers = {wxID_YES, wxID_YES, wxID_NO};
    Drive(true, {"Firefox", one, "One"});
    script.WaitFor("the first question", [this] { return recorder.messages.size() == 1; });
    Drive(false, {"Firefox", two, "Two"});
    script.WaitFor("the second question", [this] { return recorder.messages.size() == 2; });
    Drive(false, {"Firefox", three, "Three"});
    script.Drive([this] {
        flow.AddBrowsers();
        return 0;
    });
    EXPECT_EQ(script.Failure(), "");

    ASSERT_EQ(recorder.messages.size(), 3u);
    for (const gui::ShownMessage& message : recorder.messages) {
        EXPECT_EQ(message.message, "Would you like to add another browser?");
        EXPECT_EQ(message.caption, "CORVONEST");
        EXPECT_TRUE(message.style & wxYES_NO);
    }
    EXPECT_EQ(Rows(), (Strings{"One", "Two", "Three"}));
    // IDs are handed out as 1, 2, 3, so the next free one is 4.
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;3;");
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "4");
    EXPECT_EQ(Setting("Browser 3", "BookPath"), three);
    const Strings all = {"http://one/", "http://three/", "http://two/"};
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, one), all)
        << "each first import brings all in step";
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, three), all);
    // The third import merges all three links into the bookset as well as into the first and third
    // browsers.
    EXPECT_EQ(TopLevelUrls(BrowserType::BooksetFile, Profile() + "/bookmarks.cbm"), all);

    list->SetSelection(1);
    recorder.answers = {wxID_YES};
    ASSERT_TRUE(flow.RemoveSelectedBrowser(size_t(list->GetSelection())));
    EXPECT_EQ(recorder.messages.back().message,
              "Remove synchronization of bookmarks in browser \"Two\"?");
    EXPECT_EQ(Rows(), (Strings{"One", "Three"}));
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;3;");
    EXPECT_EQ(Setting("Browser 2", "Name"), "<missing>");
    // NextBrowserID stays 4 after the removal, so the freed ID 2 is not handed out again.
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "4");
}

TEST_F(WizardFlowTest, CancelOnEveryPageChangesNothing) {
    const std::string bookmarks = Firefox("ff", "http://ff/");
    // Each pass cancels on a different page, from 1 to 5. script.Clear drops the previous pass's
    // steps before new ones are queued.
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        script.Clear();
        Drive(true, {"Firefox", bookmarks, "Fox", true}, page);
        script.Drive([this] {
            flow.AddBrowsers();
            return 0;
        });
        EXPECT_EQ(script.Failure(), "");
    }
    // The streamed message is only evaluated when the expectation fails, that is when messages is
    // not empty, so indexing [0] there does not run on an empty vector.
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
    EXPECT_FALSE(PathExists(SettingsPath()));
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(runHost.Lines().empty());
    EXPECT_EQ(TopLevelUrls(BrowserType::Firefox, bookmarks), Strings{"http://ff/"});
}

TEST_F(WizardFlowTest, PurgeThatFailsIsReportedAndTheImportRuns) {
    const std::string favorites = home.Folder() / "Favs";
    home.Folder().Write("Favs/A.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    const std::string locked =
        home.Folder().Write("Favs/Locked.url", "[InternetShortcut]\r\nURL=http://locked/\r\n");
    // Locked.url is made read-only before the wizard runs. The test then expects it to survive the
    // purge while A.url is deleted.
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // Yes confirms the deletion and OK dismisses the error box, in the order the boxes appear.
    recorder.answers = {wxID_YES, wxID_OK};  // delete them; the error
    Drive(true, {"Internet Explorer", favorites, "IE", true});
    script.Drive([this] { return flow.AddBrowser(true); });
    EXPECT_EQ(script.Failure(), "");

    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].message,
              "The browser's current bookmarks will be deleted.\nAre you sure?");
    EXPECT_EQ(recorder.messages[1].message, "Error purging favorites folder: " + favorites);
    EXPECT_EQ(recorder.messages[1].caption, "Corvonest");
    EXPECT_TRUE(recorder.messages[1].style & wxICON_ERROR);
    EXPECT_FALSE(IsFile(favorites + "/A.url"));
    EXPECT_TRUE(IsFile(locked));
    // After the import, the favorites folder holds only the shortcut that survived the purge.
    EXPECT_EQ(TopLevelUrls(BrowserType::InternetExplorer, favorites), Strings{"http://locked/"});
    const Strings lines = runHost.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Import new browser completed."), lines.end());
    EXPECT_EQ(Rows(), Strings{"IE"});
}

}  // namespace
