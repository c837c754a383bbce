// Tests of the add-browser wizard driven with the mouse and the keyboard: the checks on every
// page, moving back, the name and the summary, the choosers, and the result.
#include "ui/browser_wizard.h"

#include <map>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/file_system.h"
#include "support/gui_driver.h"
#include "support/scoped_environment.h"
#include "ui/browser_wizard_page.h"

namespace {

using Strings = std::vector<std::string>;

class BrowserWizardTest : public ::testing::Test {
protected:
    BrowserWizardTest() {
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.Home());
        registered = home.Folder().Write("registered/bookmarks.html", "<DL><p>\n</DL><p>\n");
        bookmarks = home.Folder().Write("new/bookmarks.html", "<DL><p>\n</DL><p>\n");
        browsers = {{1, "Firefox", BrowserType::Firefox, registered, "/usr/bin/firefox"}};
        installed[BrowserType::Firefox] = {"/usr/bin/firefox"};
        installed[BrowserType::Mozilla] = {"/usr/bin/mozilla", "/opt/seamonkey/seamonkey"};
    }

    ~BrowserWizardTest() override {
        if (wizard != nullptr) {
            wizard->Destroy();
        }
    }

    void MakeWizard(bool withWelcome) {
        wizard = new BrowserWizard(nullptr, withWelcome, browsers, wxNullBitmap,
                                   [this](BrowserType type) { return installed[type]; });
    }

    // Runs the wizard while `script` drives it; false when it was cancelled.
    bool Run() {
        const bool finished = script.Drive([this] { return wizard->Run(result); });
        EXPECT_EQ(script.Failure(), "");
        return finished;
    }

    int CurrentPage() const {
        auto* page = dynamic_cast<BrowserWizardPage*>(wizard->GetCurrentPage());
        return page != nullptr ? page->PageNumber() : 0;
    }
    BrowserWizardPage* Page(int number) const { return wizard->Page(number); }

    // Script steps, each one what a user does.
    void OnPage(int number) {
        script.WaitFor("page " + std::to_string(number),
                       [this, number] { return CurrentPage() == number; });
    }
    void Press(int button) {
        script.Then([this, button] { gui::Click(wizard->FindWindow(button)); });
    }
    void Next(int from) {
        OnPage(from);
        Press(wxID_FORWARD);
    }
    void Choose(const char* label) {
        OnPage(2);
        script.Then([this, label] { gui::Click(gui::FindByLabel(Page(2), label)); })
            .WaitFor(std::string("a click on ") + label, [this, label] {
                return static_cast<wxRadioButton*>(gui::FindByLabel(Page(2), label))->GetValue();
            });
    }
    void Type(int page, wxTextCtrl* field, const std::string& text) {
        OnPage(page);
        script.Then([field, text] { gui::TypeInto(field, text); })
            .WaitFor("\"" + text + "\" typed",
                     [field, text] { return field->GetValue().utf8_string() == text; });
    }
    void Messages(size_t count) {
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
    int shot = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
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
        EXPECT_EQ(recorder.messages[0].caption, "Corvonest");
        EXPECT_TRUE(recorder.messages[0].style & wxICON_WARNING);
        EXPECT_TRUE(recorder.messages[0].style & wxOK);
        wizard->Destroy();
        wizard = nullptr;
        script.Clear();
    }
}

TEST_F(BrowserWizardTest, WelcomeToFinishGivesTheAnswers) {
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
    script.WaitFor("the kind's name",
                   [this] { return Page(4)->NameField()->GetValue() == "Firefox"; });
    Shot("wizard-page-4");
    Type(4, Page(4)->NameField(), "My Fox");
    Next(4);
    OnPage(5);
    Shot("wizard-page-5");
    std::string summary;
    script.Then([&] { summary = Page(5)->InfoText()->GetLabel().utf8_string(); });
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());

    EXPECT_EQ(summary,
              "Browser bookmarks to add:\r\n   Description: My Fox\r\n   Browser: "
              "Firefox\r\n   Bookmarks: ..." +
                  path.substr(path.size() - 30));
    EXPECT_EQ(result.type, BrowserType::Firefox);
    EXPECT_EQ(result.appPath, "/usr/bin/firefox");
    EXPECT_EQ(result.bookPath, path);
    EXPECT_EQ(result.name, "My Fox");
    EXPECT_FALSE(result.discard);
    EXPECT_TRUE(recorder.messages.empty());
}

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
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
}

TEST_F(BrowserWizardTest, DiscardIsAskedBeforeFinishing) {
    MakeWizard(false);
    ToFinish("Firefox", bookmarks, "Fox");
    OnPage(5);
    script.Then([this] { gui::Click(Page(5)->DiscardBox()); }).WaitFor("the box ticked", [this] {
        return Page(5)->DiscardBox()->GetValue();
    });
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
    const std::string favorites = home.Home() + "/Favorites";
    MakeWizard(false);
    ToLocation("Internet Explorer");
    script.WaitFor("the Favorites folder offered",
                   [&] { return Page(3)->PathField()->GetValue().utf8_string() == favorites; });
    Type(3, Page(3)->PathField(), "$FAVORITES$");
    Next(3);
    OnPage(4);
    Press(wxID_FORWARD);
    OnPage(5);
    Press(wxID_FORWARD);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Page(3)->PathField()->GetValue().utf8_string(), favorites);
    EXPECT_EQ(result.bookPath, favorites);
    EXPECT_EQ(result.appPath, "");
    EXPECT_EQ(result.name, "Internet Explorer");
    EXPECT_TRUE(FolderExists(favorites));
}

TEST_F(BrowserWizardTest, SeveralProgramFilesAreOfferedInAList) {
    std::vector<wxSize> offered;
    recorder.choose = [&](wxDialog& dialog) {
        offered.push_back(dialog.GetSize());
        EXPECT_EQ(dialog.GetTitle(), "Corvonest");
        return int(wxID_NONE);
    };
    const auto list = [this] { return dynamic_cast<wxSingleChoiceDialog*>(recorder.openChooser); };
    MakeWizard(false);
    Choose("Mozilla (1.2 or newer)");
    Next(2);
    script.WaitFor("the list", [&] { return list() != nullptr; })
        .Shot("wizard-program-list")
        .Then([&] { gui::Click(list()->FindWindow(wxID_CANCEL)); })
        .WaitFor("the list closed", [&] { return list() == nullptr; });
    Next(2);
    script.WaitFor("the list again", [&] { return list() != nullptr; })
        .Then([&] { list()->SetSelection(1); })
        .Then([&] { gui::Click(list()->FindWindow(wxID_OK)); });
    OnPage(3);
    Press(wxID_CANCEL);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(recorder.messages.empty()) << "a cancelled list refuses silently";
    EXPECT_EQ(recorder.choosers, (Strings{"wxSingleChoiceDialog", "wxSingleChoiceDialog"}));
    ASSERT_EQ(offered.size(), 2u);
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
    EXPECT_EQ(path(), bookmarks) << "a cancelled chooser leaves the path";
}

}  // namespace
