// Tests of the configuration frame in this process: settings in and out of its pages, Save and
// Cancel, runs shown as they go and their questions, the command menu's states, closing.
#include "ui/corvo_config_frame.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/settings_session.h"
#include "platform/file_system.h"
#include "support/scoped_environment.h"
#include "support/scripted_dialogs.h"
#include "support/test_http_server.h"
#include "support/x_desktop.h"
#include "ui/command_ids.h"
#include "ui/corvo_task_bar_icon.h"
#include "ui/program_info.h"
#include "ui/web_link_tree.h"
#include "ui/web_links_menu.h"

namespace {

using Strings = std::vector<std::string>;

// A Netscape bookmarks file in file order: a News folder holding one link whose title contains an
// encoded ampersand, then a top-level Mail link.
constexpr char kFirefoxFile[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
    "<DL><p>\n"
    "    <DT><H3>News</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://news.example/\">Daily &amp; weekly</A>\n"
    "    </DL><p>\n"
    "    <DT><A HREF=\"http://mail.example/\">Mail</A>\n"
    "</DL><p>\n";

// Processes the toolkit's events (and what runs posted) until `done` holds; false after 20 s.
bool PumpUntil(const std::function<bool()>& done) {
    // The deadline is fixed once. Each pass yields to the toolkit, handles pending events and
    // sleeps 5 ms, so the loop does not spin.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// PumpUntil returns at once when given a predicate that already holds. One Yield and one
// ProcessPendingEvents are therefore what this does: a single pass over what is queued.
void Pump() {
    PumpUntil([] { return true; });
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
}

class ConfigFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tray = new SystemTray;
        ASSERT_TRUE(WaitUntil([] { return tray->Ready(); }));
    }
    static void TearDownTestSuite() {
        delete tray;
        tray = nullptr;
    }

    // Close(true) leaves the frame scheduled for destruction, so it is deleted here only if that
    // has not happened. Pump and ProcessIdle finish any pending destruction. Any dialog text left
    // in ScriptedDialogs means a test did not take a message it caused.
    void TearDown() override {
        if (frame != nullptr && !frame->IsBeingDeleted()) {
            delete frame;
        }
        Pump();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(ScriptedDialogs::Instance().Take(), Strings()) << "dialogs nobody expected";
    }

    std::string ProfileFolder() const { return home.ProgramData() + "/Profiles/Default"; }
    std::string SettingsFile() const { return ProfileFolder() + "/corvonest.cps"; }
    std::string MasterFile() const { return home.ProgramData() + "/corvonest.cms"; }
    std::string LogFile() const { return ProfileFolder() + "/corvonest.log"; }

    // The profile settings file's section "Corvonest" with `lines` (each ending in CR LF) and
    // one Firefox browser.
    void WriteProfile(const std::string& lines) {
        // The browser's BookPath points at a Firefox-style file written into the isolated home.
        // The browser is listed in Browsers as "1;".
        const std::string bookmarks = home.Folder().Write("firefox/bookmarks.html", kFirefoxFile);
        CreateFolderTree(ProfileFolder());
        WriteFileAtomically(SettingsFile(), "[Corvonest]\r\nBrowsers=1;\r\n" + lines +
                                                "[Browser 1]\r\nName=Firefox\r\nType=8\r\n"
                                                "BookPath=" +
                                                bookmarks + "\r\n");
    }

    // The frame as start-up makes it: profile files fixed and settings loaded.
    CorvoConfigFrame& OpenFrame() {
        profile.Resolve({"corvonest"});
        frame = new CorvoConfigFrame(profile, session, "Corvonest");
        frame->ResolveProfileFiles();
        frame->LoadSettings();
        return *frame;
    }

    // Returns nullptr if no window in the frame has this label, or if the window found is not of
    // type Control.
    template <typename Control>
    Control* Find(const std::string& label) {
        return dynamic_cast<Control*>(wxWindow::FindWindowByLabel(label, frame));
    }

    void Click(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->ProcessWindowEvent(event);
    }

    void ClickLink(int id) {
        wxHyperlinkEvent event(frame->FindWindow(id), id, wxString());
        frame->ProcessWindowEvent(event);
    }

    // Runs the frame's update-UI handlers for `id`. If no handler sets the enabled state, the
    // command counts as enabled.
    bool Enabled(int id) {
        wxUpdateUIEvent event(id);
        frame->ProcessWindowEvent(event);
        return !event.GetSetEnabled() || event.GetEnabled();
    }

    // The log page as UTF-8. Lines on the page end in "\n", while the log file uses CR LF.
    std::string LogText() const { return std::string(frame->LogText()->GetValue().utf8_str()); }

    static SystemTray* tray;
    IsolatedHome home;
    Profile profile;
    SettingsSession session;
    CorvoConfigFrame* frame = nullptr;
};

SystemTray* ConfigFrameTest::tray = nullptr;

// A synchronisation server on 127.0.0.1 that fails every download with 500.
class FailingServer {
public:
    FailingServer()
        : http([](const HttpRequest&) { return MakeReply(500, "Internal Server Error"); }) {}
    // The lines that send a profile's synchronisations to this server.
    std::string SettingsLines() const {
        // Turns on server synchronisation and points it at this server with a user name and
        // password, so every synchronisation reaches the download and fails there.
        return "SyncWithServer=1\r\nBookSetID=1\r\nServerHost=" + http.HostAndPort() +
               "\r\nUserName=jo\r\nPassword=secret\r\n";
    }

private:
    TestHttpServer http;
};

TEST_F(ConfigFrameTest, LoadsTheSettingsIntoThePagesAndSavesWhatTheyHold) {
    CreateFolderTree(ProfileFolder());
    // Program-wide flags are read from the master file and the rest from the profile file. The
    // Save check below shows each file gets back only its own keys.
    WriteFileAtomically(MasterFile(), "[Corvonest]\r\nLoadAtStartup=0\r\nSplashAtStartup=1\r\n");
    WriteFileAtomically(SettingsFile(),
                        "[Corvonest]\r\nSyncAtStartup=1\r\nSyncAtExit=1\r\nBackupOnSync=1\r\n"
                        "MissingAsDeleted=0\r\nNumBackups=7\r\nUserName=jo\r\nSaveLog=1\r\n"
                        "x=120\r\ny=80\r\nBrowsers=2;1;\r\n[Browser 1]\r\nName=First\r\n"
                        "[Browser 2]\r\nName=Second\r\n");
    OpenFrame();

    struct Box {
        std::string label;
        bool on;
    } kBoxes[] = {
        {"Load at startup", false},          {"Show splash screen at startup", true},
        {"Synchronize at startup", true},    {"Synchronize at exit", true},
        {"Backup on Synchronization", true}, {"Treat missing links as deleted", false},
        {"Use HTTP Proxy Server", false},    {"Save Event Log to file", true},
    };
    for (const Box& box : kBoxes) {
        ASSERT_NE(Find<wxCheckBox>(box.label), nullptr) << box.label;
        EXPECT_EQ(Find<wxCheckBox>(box.label)->GetValue(), box.on) << box.label;
    }
    // The spin control has no label, so it is found by its class name.
    auto* keepLast = dynamic_cast<wxSpinCtrl*>(wxWindow::FindWindowByName("wxSpinCtrl", frame));
    ASSERT_NE(keepLast, nullptr);
    EXPECT_EQ(keepLast->GetValue(), 7);
    EXPECT_EQ(keepLast->GetMin(), 1);
    EXPECT_EQ(keepLast->GetMax(), 30);
    const wxArrayString rows = frame->BrowserListBox()->GetStrings();
    EXPECT_EQ(Strings(rows.begin(), rows.end()), (Strings{"Second", "First"}));
    // The frame's position comes from the x and y keys.
    EXPECT_EQ(frame->GetPosition(), wxPoint(120, 80));
    // With these settings the test expects "Synchronize at exit" to be disabled.
    EXPECT_FALSE(Find<wxCheckBox>("Synchronize at exit")->IsEnabled());

    Find<wxCheckBox>("Load at startup")->SetValue(true);
    Find<wxCheckBox>("Show splash screen at startup")->SetValue(false);
    Find<wxCheckBox>("Treat missing links as deleted")->SetValue(true);
    Find<wxCheckBox>("Save Event Log to file")->SetValue(false);
    keepLast->SetValue(12);
    // The frame is shown so that the test can see Save hide it.
    frame->Show();
    Click(kSaveButton);

    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(home.Folder().Read("data/Corvonest/corvonest.cms"),
              "[Corvonest]\r\nLoadAtStartup=1\r\nSplashAtStartup=0\r\n");
    // Keys already in the file keep their order and values. The proxy keys, absent before, are
    // written after Browsers and before the browser sections.
    EXPECT_EQ(home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps"),
              "[Corvonest]\r\nSyncAtStartup=1\r\nSyncAtExit=1\r\nBackupOnSync=1\r\n"
              "MissingAsDeleted=1\r\nNumBackups=12\r\nUserName=jo\r\nSaveLog=0\r\n"
              "x=120\r\ny=80\r\nBrowsers=2;1;\r\nUseProxyServer=0\r\nProxyHost=\r\n"
              "ProxyPort=0\r\nProxyReqAuth=0\r\nProxyUserName=\r\nProxyPassword=\r\n"
              "ProxyExceptions=\r\n[Browser 1]\r\nName=First\r\n[Browser 2]\r\nName=Second\r\n");
    // Turning "Load at startup" on makes Save write an autostart entry under the config home.
    EXPECT_TRUE(IsFile(home.ConfigHome() + "/autostart/corvonest.desktop"));
    EXPECT_TRUE(frame->Settings().MissingAsDeleted);
}

TEST_F(ConfigFrameTest, CancelHidesWritesNothingAndKeepsTheEditsForALaterSave) {
    WriteProfile("");
    OpenFrame();
    // A snapshot of the file, taken before Cancel, to show that Cancel writes nothing.
    const std::string before = home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps");
    frame->Show();
    Find<wxCheckBox>("Backup on Synchronization")->SetValue(true);
    Click(kCancelButton);

    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps"), before);
    EXPECT_FALSE(IsFile(MasterFile()));
    EXPECT_FALSE(frame->Settings().BackupOnSync);  // runs go on with the saved value
    EXPECT_TRUE(Find<wxCheckBox>("Backup on Synchronization")->GetValue());

    // ShowConfiguration shows the pages as Cancel left them, so this Save applies the edit made
    // before the cancel.
    frame->ShowConfiguration();
    Click(kSaveButton);
    EXPECT_TRUE(frame->Settings().BackupOnSync);
    EXPECT_NE(home.Folder()
                  .Read("data/Corvonest/Profiles/Default/corvonest.cps")
                  .find("BackupOnSync=1\r\n"),
              std::string::npos);
}

TEST_F(ConfigFrameTest, QuietLoadFillsTheWebLinksMenuAndWritesNoLine) {
    WriteProfile("");
    OpenFrame();
    // With true the run has already finished when StartSync returns, as the log read on the next
    // line shows.
    ASSERT_TRUE(frame->StartSync(true));  // makes the Bookset file
    const std::string synchronised = LogText();
    EXPECT_NE(synchronised.find("Syncronize completed."), std::string::npos) << synchronised;

    // The frame and the settings session are closed so that the next frame reads everything from
    // disk again.
    delete frame;
    frame = nullptr;
    session.CloseSettings();
    OpenFrame();
    // The web links menu exists only after LoadBookset.
    EXPECT_EQ(frame->WebLinks(), nullptr);
    ASSERT_TRUE(frame->LoadBookset());
    EXPECT_EQ(LogText(), "");
    ASSERT_NE(frame->WebLinks(), nullptr);
    const WebLinkTree& tree = frame->WebLinks()->Tree();
    // Three nodes in file order: the News folder at 0, its link at 1 and Mail at 2. The decoded &
    // is shown doubled in the title.
    ASSERT_EQ(tree.Size(), 3u);
    EXPECT_EQ(tree.Title(1), "Daily && weekly");
    EXPECT_EQ(tree.Url(2), "http://mail.example/");
}

TEST_F(ConfigFrameTest, ThreadedRunShowsItsLinesAsTheyComeAndAsksOnTheGuiThread) {
    FailingServer server;
    WriteProfile(server.SettingsLines());
    OpenFrame();

    std::string logAtQuestion;
    bool animatingAtQuestion = false;
    bool secondRunStarted = true;
    bool synchronizeEnabled = true;
    // The answer callback runs while the run is waiting on its question. It records the log and
    // the animation state at that moment, tries to start a second run, and checks that
    // Synchronize, Import and Export are all disabled. Then it cancels the run.
    ScriptedDialogs::Instance().AnswerWith([&](const std::string&) {
        logAtQuestion = LogText();
        animatingAtQuestion = frame->Animating();
        secondRunStarted = frame->StartSync(false);
        synchronizeEnabled =
            Enabled(kSynchronizeCommand) || Enabled(kImportButton) || Enabled(kExportButton);
        return wxID_CANCEL;
    });
    // With false, StartSync returns while the run is still going on, and RunActive reports it.
    ASSERT_TRUE(frame->StartSync(false));
    EXPECT_TRUE(frame->RunActive());
    ASSERT_TRUE(PumpUntil([&] { return !frame->RunActive() && !frame->Animating(); }));

    // Everything the run wrote before it asked was on the page when it asked.
    EXPECT_NE(logAtQuestion.find("Syncronize started.\n"), std::string::npos) << logAtQuestion;
    EXPECT_NE(logAtQuestion.find("Downloading Bookmarks from server...\n"), std::string::npos);
    EXPECT_TRUE(animatingAtQuestion);
    EXPECT_FALSE(secondRunStarted);
    EXPECT_FALSE(synchronizeEnabled);
    // Once the run is over, Synchronize is enabled again.
    EXPECT_TRUE(Enabled(kSynchronizeCommand));

    const Strings asked = ScriptedDialogs::Instance().Take();
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 returns 0 only when the question starts with this text.
    EXPECT_EQ(asked[0].rfind("The following error occurred downloading bookmarks from the "
                             "server:\n\n",
                             0),
              0u)
        << asked[0];
    EXPECT_NE(asked[0].find("\n\nClick 'OK' to try again, or 'Cancel' to abort synchronization."),
              std::string::npos);
    const std::string log = LogText();
    // The last line of the log page is the cancellation.
    EXPECT_EQ(log.substr(log.size() - std::string("Synchronization canceled by user.\n").size()),
              "Synchronization canceled by user.\n");
}

TEST_F(ConfigFrameTest, CommandMenuStatesFollowTheFrameAndTheRun) {
    FailingServer server;
    WriteProfile(server.SettingsLines());
    OpenFrame();
    // The menu states below come from the tray icon's command menu, so the frame must have a tray
    // icon.
    ASSERT_TRUE(frame->HasTrayIcon());

    // Enabled state of About, Help, Synchronize, Configuration and Exit.
    const auto states = [&] {
        // A fresh menu is built for each reading, and UpdateUI applies the frame's handlers to it.
        // Each command adds "+" when enabled and "-" when disabled, in the order About, Help,
        // Synchronize, Configuration, Exit.
        std::unique_ptr<wxMenu> menu = frame->TrayIcon()->BuildCommandMenu();
        menu->UpdateUI(frame->TrayIcon());
        std::string state;
        for (int id : {kAboutCommand, kHelpCommand, kSynchronizeCommand, kConfigurationCommand,
                       kExitCommand}) {
            state += menu->IsEnabled(id) ? '+' : '-';
        }
        return state;
    };
    EXPECT_EQ(states(), "+++++");
    // The toolkit is left to map and unmap the frame each time, as it is between a user's clicks.
    frame->Show();
    Pump();
    // With the frame shown, only Help and Exit stay enabled.
    EXPECT_EQ(states(), "-+--+");
    frame->Hide();
    Pump();

    std::string hiddenDuringRun;
    std::string shownDuringRun;
    // The menu is read during the run's question, first with the frame hidden and then shown. The
    // frame is hidden again before the answer is returned.
    ScriptedDialogs::Instance().AnswerWith([&](const std::string&) {
        hiddenDuringRun = states();
        frame->Show();
        shownDuringRun = states();
        frame->Hide();
        return wxID_CANCEL;
    });
    ASSERT_TRUE(frame->StartSync(false));
    ASSERT_TRUE(PumpUntil([&] { return !frame->RunActive() && !frame->Animating(); }));
    // While a run is going on and the frame is hidden, only Synchronize is off.
    EXPECT_EQ(hiddenDuringRun, "++-++");
    EXPECT_EQ(shownDuringRun, "-+--+");
    EXPECT_EQ(ScriptedDialogs::Instance().Take().size(), 1u);
}

TEST_F(ConfigFrameTest, ClosingDuringARunWaitsForItWhileItsQuestionsAreAnswered) {
    FailingServer server;
    WriteProfile(server.SettingsLines());
    OpenFrame();
    ScriptedDialogs::Instance().Answer({wxID_OK, wxID_CANCEL});  // retry once, then give up
    ASSERT_TRUE(frame->StartSync(false));

    EXPECT_FALSE(frame->Close(false));  // a close that may be refused is refused
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));

    // A forced close waits for the run to finish. The run's two questions are answered from the
    // queue meanwhile, so when Close returns no run is active and the frame is only scheduled for
    // destruction.
    frame->Close(true);
    EXPECT_FALSE(frame->RunActive());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_EQ(ScriptedDialogs::Instance().Take().size(), 2u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Synchronization canceled by user."), std::string::npos) << log;
    // The frame's position was stored as part of closing.
    EXPECT_NE(home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps").find("x="),
              std::string::npos);
    wxTheApp->ProcessIdle();  // the frame goes
    frame = nullptr;
}

TEST_F(ConfigFrameTest, ExitWhileARunAsksWaitsForTheAnswerThenCloses) {
    FailingServer server;
    WriteProfile(server.SettingsLines());
    OpenFrame();
    bool closingWhileAsked = true;
    ScriptedDialogs::Instance().AnswerWith([&](const std::string&) {
        // Waiting for the run here would wait for this very answer.
        frame->ExitProgram();
        // The test expects that the frame is not yet scheduled for destruction while the question
        // is still open.
        closingWhileAsked = wxTheApp->IsScheduledForDestruction(frame);
        return wxID_CANCEL;
    });
    ASSERT_TRUE(frame->StartSync(false));
    // The weak reference turns null once the frame is destroyed, which shows the exit went through
    // after the answer.
    const wxWeakRef<CorvoConfigFrame> alive(frame);
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    // The frame is gone, so TearDown must not delete it.
    frame = nullptr;
    EXPECT_FALSE(closingWhileAsked);
    EXPECT_EQ(ScriptedDialogs::Instance().Take().size(), 1u);
    EXPECT_NE(home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps").find("x="),
              std::string::npos);
}

TEST_F(ConfigFrameTest, SynchronizeAtExitRunsOnceBeforeThePlaceIsStored) {
    // SaveLog=1 makes runs write to the log file, so the runs made at exit can be counted there.
    WriteProfile("SyncAtExit=1\r\nSaveLog=1\r\n");
    OpenFrame();
    frame->Move(70, 90);
    frame->Close(true);
    // After the close, SyncAtExit reads false.
    EXPECT_FALSE(frame->Settings().SyncAtExit);
    wxTheApp->ProcessIdle();
    frame = nullptr;

    const std::string log = home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.log");
    size_t blocks = 0;
    // Each search starts one character past the previous match, so every occurrence is counted
    // once.
    for (size_t at = log.find("Syncronize started."); at != std::string::npos;
         at = log.find("Syncronize started.", at + 1)) {
        ++blocks;
    }
    EXPECT_EQ(blocks, 1u) << log;
    EXPECT_NE(log.find("Syncronize completed.\r\n"), std::string::npos) << log;
    EXPECT_TRUE(IsFile(ProfileFolder() + "/bookmarks.cbm"));
    const std::string settings =
        home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.cps");
    EXPECT_NE(settings.find("x=70\r\ny=90\r\n"), std::string::npos) << settings;
    // The news window was never opened, so no News_ keys are stored.
    EXPECT_EQ(settings.find("News_"), std::string::npos);
}

TEST_F(ConfigFrameTest, AboutShowsItsPageAndConfigurationKeepsIt) {
    WriteProfile("");
    OpenFrame();
    auto* notebook = dynamic_cast<wxNotebook*>(frame->FindWindowByName("notebook", frame));
    // The menu event is queued, not sent directly, so Pump is what delivers it.
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, kAboutCommand));
    Pump();
    EXPECT_TRUE(frame->IsShown());
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->GetPageText(notebook->GetSelection()), "About");
    EXPECT_NE(wxWindow::FindWindowByLabel("Corvonest " + VersionText(), frame), nullptr);

    Click(kCancelButton);
    EXPECT_FALSE(frame->IsShown());
    // Configuration shows the frame again with the About page still selected.
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, kConfigurationCommand));
    Pump();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(notebook->GetPageText(notebook->GetSelection()), "About");
}

TEST_F(ConfigFrameTest, LinksAndButtonsThatOnlySaySomething) {
    WriteProfile("");
    OpenFrame();
    struct Case {
        std::function<void()> action;
        std::string message;
    } kCases[] = {
        {[&] { ClickLink(kRestoreBackupLink); }, "Restore from backup not implemented yet"},
        {[&] { Click(kViewLogButton); }, "No log file exsits to view."},
        {[&] { Click(kPurgeLogButton); }, "No log file exsits to purge."},
        // The test program has no help book beside it.
        {[&] { Click(kHelpCommand); }, "An error occurred trying to open the CorvoNest help."},
    };
    for (const Case& c : kCases) {
        // One OK answer is queued before each action. Take returns exactly the message that action
        // showed.
        ScriptedDialogs::Instance().Answer({wxID_OK});
        c.action();
        EXPECT_EQ(ScriptedDialogs::Instance().Take(), Strings{c.message});
    }
}

TEST_F(ConfigFrameTest, PurgeDeletesTheLogFileOnlyOnYesAndKeepsThePage) {
    WriteProfile("SaveLog=1\r\n");
    OpenFrame();
    // A finished run with SaveLog=1 creates the log file.
    ASSERT_TRUE(frame->StartSync(true));
    ASSERT_TRUE(IsFile(LogFile()));
    const std::string page = LogText();

    // Answering No to the purge question leaves the file as it is.
    ScriptedDialogs::Instance().Answer({wxID_NO});
    Click(kPurgeLogButton);
    EXPECT_TRUE(IsFile(LogFile()));
    ScriptedDialogs::Instance().Answer({wxID_YES});
    Click(kPurgeLogButton);
    EXPECT_FALSE(IsFile(LogFile()));
    EXPECT_EQ(ScriptedDialogs::Instance().Take(),
              (Strings{"Purge log file, are you sure?", "Purge log file, are you sure?"}));
    // Purging touches only the file: the log page keeps its text.
    EXPECT_EQ(LogText(), page);
}

TEST_F(ConfigFrameTest, SaveLogTakesEffectOnlyWithSave) {
    WriteProfile("");
    OpenFrame();
    // Only the checkbox changes, with no Save, so a run started now writes no log file.
    Find<wxCheckBox>("Save Event Log to file")->SetValue(true);
    ASSERT_TRUE(frame->StartSync(true));
    EXPECT_FALSE(IsFile(LogFile()));

    Click(kSaveButton);
    ASSERT_TRUE(frame->StartSync(true));
    const std::string log = home.Folder().Read("data/Corvonest/Profiles/Default/corvonest.log");
    // When the first and last matches are at the same place there is exactly one start line, which
    // belongs to the run made after Save.
    EXPECT_EQ(log.find("Syncronize started.\r\n"), log.rfind("Syncronize started.\r\n")) << log;
    EXPECT_NE(log.find("Syncronize completed.\r\n"), std::string::npos) << log;
}

}  // namespace
