// Tests of the configuration frame's links and buttons that open the dialogs, driven as a user
// would: adding and removing a browser, import and export, the proxy settings and the news.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/settings_session.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/gui_driver.h"
#include "support/scoped_environment.h"
#include "support/test_http_server.h"
#include "support/x_desktop.h"
#include "ui/browser_wizard.h"
#include "ui/browser_wizard_page.h"
#include "ui/command_ids.h"
#include "ui/corvo_config_frame.h"
#include "ui/import_export_dialog.h"
#include "ui/product_news_dlg.h"
#include "ui/wx_proxy_settings_dlg.h"

namespace {

using Strings = std::vector<std::string>;

template <typename Dialog>
Dialog* OpenModal() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        if (dialog != nullptr && dialog->IsModal()) {
            return dialog;
        }
    }
    return nullptr;
}

class FrameFlowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tray = new SystemTray;
        ASSERT_TRUE(WaitUntil([] { return tray->Ready(); }));
    }
    static void TearDownTestSuite() {
        delete tray;
        tray = nullptr;
    }

    FrameFlowsTest() {
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.Home());
        // SeaMonkey stands for Mozilla: no machine has it where the test looks.
        const std::string program = home.Folder().Write("bin/seamonkey", "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
        const char* path = std::getenv("PATH");
        home.Environment().Set("PATH", home.Folder() / "bin:" + (path ? path : ""));
    }
    // Deletes the frame only if the test opened one, then runs the event loop for 0.1 s with a
    // predicate that never holds, so that events still queued for the frame are handled before the
    // next test.
    ~FrameFlowsTest() override {
        if (frame != nullptr) {
            delete frame;
        }
        gui::RunUntil([] { return false; }, 0.1);
    }

    // The profile folder sits under the isolated home's program data. The settings and Bookset
    // files that the tests check live in it.
    std::string ProfileFolder() const { return home.ProgramData() + "/Profiles/Default"; }
    std::string SettingsFile() const { return ProfileFolder() + "/corvonest.cps"; }

    // Builds the frame as start-up does: the profile is resolved first, profile files are fixed
    // before the settings are loaded, and then the frame is shown so that its dialogs have a
    // visible parent.
    void OpenFrame() {
        profile.Resolve({"corvonest"});
        frame = new CorvoConfigFrame(profile, session, "Corvonest");
        frame->ResolveProfileFiles();
        frame->LoadSettings();
        gui::ShowFrame(frame);
    }

    // A click on the frame's link or button `id`, as its control reports it.
    void ClickLink(int id) {
        wxHyperlinkEvent event(frame->FindWindow(id), id, wxString());
        frame->ProcessWindowEvent(event);
    }
    // Like a real click, the event carries the button window as its object, so handlers that look
    // at the sender see the control.
    void ClickButton(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->ProcessWindowEvent(event);
    }

    std::string LogText() const { return frame->LogText()->GetValue().utf8_string(); }
    // Copies the browser list box's rows as UTF-8 strings, top to bottom, so they can be compared
    // with a plain vector.
    Strings Rows() const {
        const wxArrayString rows = frame->BrowserListBox()->GetStrings();
        Strings names;
        for (const wxString& row : rows) {
            names.push_back(row.utf8_string());
        }
        return names;
    }

    // One tray for the whole suite, created in SetUpTestSuite and deleted in TearDownTestSuite;
    // each test gets a fresh home, profile, session and frame.
    static SystemTray* tray;
    IsolatedHome home;
    Profile profile;
    SettingsSession session;
    CorvoConfigFrame* frame = nullptr;
    gui::Script script;
    gui::DialogRecorder recorder;
};

SystemTray* FrameFlowsTest::tray = nullptr;

TEST_F(FrameFlowsTest, AddBrowserLinkRunsTheWizardAndRemoveBrowserTakesItAway) {
    // A Netscape-format bookmarks file holding one link. Its path is typed into the wizard's third
    // page as the Mozilla bookmarks file.
    const std::string bookmarks = home.Folder().Write(
        "seamonkey/bookmarks.html", testing_trees::NetscapeFileOfUrls({"http://sea/"}));
    OpenFrame();
    // The wizard is looked up again on each call because it can only be found while it runs
    // modally. Any step before it opens sees nullptr.
    const auto wizard = [] { return OpenModal<BrowserWizard>(); };
    const auto page = [wizard](int number) { return wizard()->Page(number); };
    // Returns a predicate for the script. It tests the wizard for nullptr before casting its
    // current page, so polling before the wizard opens gives false instead of crashing.
    const auto onPage = [wizard](int number) {
        return [wizard, number] {
            return wizard() != nullptr &&
                   dynamic_cast<BrowserWizardPage*>(wizard()->GetCurrentPage())->PageNumber() ==
                       number;
        };
    };
    // Moves the wizard on with its Forward button, as a user would.
    const auto next = [wizard] { gui::Click(wizard()->FindWindow(wxID_FORWARD)); };
    recorder.answers = {wxID_NO};  // no other browser
    // The steps run in order while the wizard's modal loop is active. Each WaitFor blocks the next
    // step until its predicate holds, and each Shot records a named screenshot.
    script.WaitFor("the Welcome page", onPage(1))
        .Shot("frame-wizard-welcome")
        .Then(next)
        .WaitFor("page 2", onPage(2))
        .Then([page] { gui::Click(gui::FindByLabel(page(2), "Mozilla (1.2 or newer)")); })
        .WaitFor("Mozilla chosen",
                 [page] {
                     return static_cast<wxRadioButton*>(
                                gui::FindByLabel(page(2), "Mozilla (1.2 or newer)"))
                         ->GetValue();
                 })
        .Then(next)
        .WaitFor("page 3", onPage(3))
        .Then([page, bookmarks] { gui::TypeInto(page(3)->PathField(), bookmarks); })
        .WaitFor("the path typed",
                 [page, bookmarks] {
                     return page(3)->PathField()->GetValue().utf8_string() == bookmarks;
                 })
        .Then(next)
        .WaitFor("page 4", onPage(4))
        .Then(next)
        .WaitFor("page 5", onPage(5))
        .Shot("frame-wizard-finished")
        .Then(next);
    // The link click opens the wizard modally and does not return until the wizard closes.
    // Everything in between is done by the script's steps.
    script.Drive([this] {
        ClickLink(kAddBrowserLink);
        return 0;
    });
    // An empty failure text means every WaitFor was met in time.
    EXPECT_EQ(script.Failure(), "");

    // The only message box is the "add another browser" question, and recorder.answers gave it
    // wxID_NO.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, "Would you like to add another browser?");
    EXPECT_EQ(Rows(), Strings{"Mozilla"});
    ASSERT_EQ(frame->Browsers().size(), 1u);
    // The program path is the script written to the isolated bin folder, which the constructor put
    // first on PATH.
    EXPECT_EQ(frame->Browsers()[0].AppPath, home.Folder() / "bin/seamonkey");
    EXPECT_NE(LogText().find("Import new browser completed."), std::string::npos) << LogText();
    EXPECT_NE(home.Folder()
                  .Read("data/Corvonest/Profiles/Default/corvonest.cps")
                  .find("[Browser 1]\r\nName=Mozilla\r\n"),
              std::string::npos);
    EXPECT_TRUE(IsFile(ProfileFolder() + "/bookmarks.cbm")) << "the first import made the Bookset";

    // Without a selected row, then with one.
    recorder.messages.clear();
    // Answers are used in order: wxID_OK dismisses the "no browser selected" notice from the first
    // click, and wxID_YES confirms the removal after row 0 is selected.
    recorder.answers = {wxID_OK, wxID_YES};
    ClickLink(kRemoveBrowserLink);
    frame->BrowserListBox()->SetSelection(0);
    ClickLink(kRemoveBrowserLink);
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].message, "No browser selected to delete.");
    EXPECT_EQ(recorder.messages[1].message,
              "Remove synchronization of bookmarks in browser \"Mozilla\"?");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(frame->Browsers().empty());
    // Removing the last browser leaves an empty Browsers value in the saved settings.
    EXPECT_NE(
        home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps").find("Browsers=\r\n"),
        std::string::npos);
}

TEST_F(FrameFlowsTest, ImportAndExportButtonsStartTheirRuns) {
    const std::string source =
        home.Folder().Write("in/bookmarks.html", testing_trees::NetscapeFileOfUrls({"http://in/"}));
    const std::string target = home.Folder() / "out.xml";
    OpenFrame();
    // Every dialog passed to recorder.choose gets wxID_NONE back.
    recorder.choose = [](wxDialog&) { return int(wxID_NONE); };
    // Runs one import or export. It clears the previous script, waits for the modal dialog, picks
    // the format by its label, waits for the file chooser and answers it with `path`. After that
    // it waits for the frame's run to end.
    const auto use = [&](int button, const char* label, const std::string& path) {
        script.Clear();
        script.WaitFor("the dialog", [] { return OpenModal<ImportExportDialog>() != nullptr; })
            .Then([label] { gui::Click(gui::FindByLabel(OpenModal<ImportExportDialog>(), label)); })
            .WaitFor("the chooser", [this] { return recorder.openChooser != nullptr; })
            .Answer(recorder, path);
        script.Drive([&] {
            ClickButton(button);
            return 0;
        });
        EXPECT_EQ(script.Failure(), "");
        // The dialog closing is not enough: the run goes on afterwards, so the test waits until
        // RunActive turns false.
        EXPECT_TRUE(gui::RunUntil([this] { return !frame->RunActive(); }));
        gui::RunUntil([] { return false; }, 0.2);  // the run's last lines
    };
    use(kImportButton, "bookmarks.html", source);
    EXPECT_NE(LogText().find("- Mozilla Import Bookmarks imported."), std::string::npos)
        << LogText();
    use(kExportButton, "Corvonest XML", target);
    EXPECT_NE(LogText().find("Export completed."), std::string::npos) << LogText();
    // The exported file holds the imported link, so export wrote the data that the import brought
    // in.
    EXPECT_NE(home.Folder().Read("out.xml").find("http://in/"), std::string::npos);
}

TEST_F(FrameFlowsTest, ProxyLinkAndNewsLink) {
    // The server answers /news/ with a small page and every other path with 404.
    TestHttpServer server([](const HttpRequest& request) {
        return request.target == "/news/" ? MakeReply(200, "OK", "<html><body>News</body></html>")
                                          : MakeReply(404, "Not Found");
    });
    // The master file's ProductSite points at the local server. It is written before OpenFrame, so
    // the frame loads it.
    CreateFolderTree(home.ProgramData());
    WriteFileAtomically(home.ProgramData() + "/corvonest.cms",
                        "[Corvonest]\r\nProductSite=http://" + server.HostAndPort() + "\r\n");
    OpenFrame();
    EXPECT_NE(wxWindow::FindWindowByLabel(server.HostAndPort(), frame), nullptr)
        << "the frame's link names the product site";

    // The proxy dialog is driven like the wizard: wait until it is modal, type the host, wait
    // until the field holds it, then press OK.
    script.WaitFor("the proxy dialog", [] { return OpenModal<wxProxySettingsDlg>() != nullptr; })
        .Then([] { gui::TypeInto(OpenModal<wxProxySettingsDlg>()->HostField(), "proxy.test"); })
        .WaitFor("the host typed",
                 [] { return OpenModal<wxProxySettingsDlg>()->GetHost() == "proxy.test"; })
        .Then([] { gui::Click(OpenModal<wxProxySettingsDlg>()->FindWindow(wxID_OK)); });
    script.Drive([this] {
        ClickLink(kEditProxyLink);
        return 0;
    });
    EXPECT_EQ(script.Failure(), "");
    // OK in the proxy dialog changes the frame's in-memory settings at once. The check at the end
    // shows the file does not change until Save.
    EXPECT_EQ(frame->Settings().ProxyHost, "proxy.test");

    // The news window is not modal. It is looked for among the frame's children until one of them
    // is shown.
    ClickLink(kNewsLink);
    ProductNewsDlg* news = nullptr;
    ASSERT_TRUE(gui::RunUntil([&] {
        for (wxWindow* child : frame->GetChildren()) {
            news = dynamic_cast<ProductNewsDlg*>(child);
            if (news != nullptr && news->IsShown()) {
                return true;
            }
        }
        return false;
    }));
    // No message box came up, so the news page loaded without an error being reported.
    EXPECT_TRUE(recorder.messages.empty());
    // The move is followed by 0.2 s of event processing so the new position is in place before the
    // frame closes.
    news->Move(40, 60);
    gui::RunUntil([] { return false; }, 0.2);

    // Closing the frame notes the news window's place; the proxy waits for Save.
    frame->Close(true);
    // Close(true) only schedules the frame's destruction; processing idle time destroys it.
    // Setting frame to nullptr afterwards keeps the destructor from deleting it a second time.
    wxTheApp->ProcessIdle();
    frame = nullptr;
    const std::string settings =
        home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps");
    EXPECT_NE(settings.find("News_x=40\r\nNews_y=60\r\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("ProxyHost"), std::string::npos) << settings;
}

}  // namespace
