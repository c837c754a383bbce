// CorvoConfigFrame: the configuration window and the hub of the running tray program.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/app_settings.h"
#include "app/browser_entry.h"
#include "app/profile.h"
#include "sync/event_log.h"
#include "sync/run_host.h"

class CorvoTaskBarIcon;
class RunController;
class SettingsSession;
class WebLinkTree;
class WebLinksMenu;
class ProductNewsDownload;
class wxEventLoopBase;
class wxGenericHyperlinkCtrl;
class wxCheckBox;
class wxHelpEvent;
class wxHtmlHelpController;
class wxHyperlinkEvent;
class wxListBox;
class wxNotebook;
class wxPanel;
class wxSpinCtrl;
class wxTextCtrl;
class wxWindow;

// Created hidden at start-up and alive until the program ends; Save and Cancel only hide it.
// Besides its six pages it holds the profile's settings and browsers in memory, starts every
// run (one at a time) and shows it (the frame is the runs' host: their lines go to the Event
// Log page as they come, their questions are asked here), owns the tray icon and the web links
// menu, and its close handling is the orderly end of the program. GUI thread, except the
// RunHost calls, which a run makes from its own thread.
class CorvoConfigFrame : public wxFrame, private RunHost, private EventLogView {
public:
    // `profile` and `settingsSession` are the application's and outlive the frame. The frame
    // stays hidden; when the tray icon cannot be set, it says so and the frame gets a close
    // button that exits (HasTrayIcon() is false).
    CorvoConfigFrame(const Profile& profile, SettingsSession& settingsSession,
                     const wxString& title, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);
    CorvoConfigFrame(const CorvoConfigFrame&) = delete;
    CorvoConfigFrame& operator=(const CorvoConfigFrame&) = delete;
    // Waits for a threaded run that may still be going.
    ~CorvoConfigFrame() override;

    // Fixes the profile's three files, creating the profile folder. Once, before LoadSettings().
    void ResolveProfileFiles();

    // Reads the master and profile settings files into the settings, the browser list and the
    // controls, and moves the frame to its saved place; the profile settings file stays open.
    void LoadSettings();

    // Takes the controls' values into the settings and writes them (the frame's Save).
    void SaveSettings();

    // Runs. Each does nothing (false) while a run is active. StartSync() also does nothing
    // when no browser is registered; with `inCallerThread` it runs here and returns when the
    // run is over, otherwise on a worker thread with the tray animation.
    bool StartSync(bool inCallerThread);
    bool StartImport(BrowserType kind, const std::string& path);
    bool StartExport(BrowserType kind, const std::string& path);
    // The quiet start-up load, here: fills the web links menu.
    bool LoadBookset();
    // The first import after a browser was added, here.
    bool RunImportNewBrowser();
    bool RunActive() const;

    // The tray icon's turning arrows while a threaded run goes on.
    void StartAnimation();
    void StopAnimation();
    bool Animating() const { return animating; }

    // Shows the frame, makes it the top window and gives it the focus.
    void ShowConfiguration();

    // The tray's Exit: asks first when the frame is shown, then closes the frame for good,
    // after a run still going has ended, and ends the program.
    void ExitProgram();

    // Opens the help book at its index.
    void OpenHelp();

    // False when the program runs without a tray icon.
    bool HasTrayIcon() const { return trayIconShown; }

    // The web links menu; null until the first run finished.
    WebLinksMenu* WebLinks() { return webLinksMenu.get(); }
    // While the web links menu is shown it stays as it is; a rebuild waits until it closes.
    void SetWebLinksMenuShown(bool shown);

    AppSettings& Settings() { return settings; }
    BrowserList& Browsers() { return browsers; }
    const ProfileFiles& Files() const { return files; }
    const Profile& ActiveProfile() const { return profile; }
    SettingsSession& Session() { return settingsSession; }
    wxListBox* BrowserListBox() { return browserList; }
    wxTextCtrl* LogText() { return logText; }
    CorvoTaskBarIcon* TrayIcon() { return taskBarIcon.get(); }

    // The dialogs of the add-browser, import/export, proxy and news flows hang from here.
    void AddBrowsers();
    void RemoveSelectedBrowser();

private:
    // Page builders: each returns its finished page and keeps its controls in the frame.
    wxPanel* CreateWelcomePage(wxNotebook* parent);
    wxPanel* CreateSettingsPage(wxNotebook* parent);
    wxPanel* CreateBookSetsPage(wxNotebook* parent);
    wxPanel* CreateBrowsersPage(wxNotebook* parent);
    wxPanel* CreateEventLogPage(wxNotebook* parent);
    wxPanel* CreateAboutPage(wxNotebook* parent);
    void CreateTrayIcon();

    // Event handlers.
    void OnUpdateRunCommand(wxUpdateUIEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnConfiguration(wxCommandEvent& event);
    void OnSynchronize(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnHelpRequest(wxHelpEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnViewLogFile(wxCommandEvent& event);
    void OnPurgeLogFile(wxCommandEvent& event);
    void OnNews(wxHyperlinkEvent& event);
    void OnAddBrowser(wxHyperlinkEvent& event);
    void OnRemoveBrowser(wxHyperlinkEvent& event);
    void OnRestoreBackup(wxHyperlinkEvent& event);
    void OnEditProxySettings(wxHyperlinkEvent& event);
    void OnSyncTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);

    // Hides the frame after Save or Cancel; without a tray it is only minimised, so that it
    // can be reached again.
    void Dismiss();
    // Closes the news window if it was ever opened, with its last place and size.
    std::optional<wxRect> CloseNewsWindow();
    // Lets a run still going finish, answering its questions meanwhile.
    void WaitForRunToEnd();
    void SaveEventLog();
    // An error message box, with the frame as owner while it is shown.
    void ShowError(const wxString& text);
    wxWindow* DialogOwner();

    // RunHost: a threaded run calls these from its thread; each is handed to the GUI thread,
    // and the questions wait for the answer there.
    void Log(const std::string& line) override;
    bool AskRetry(ServerDirection direction, const std::string& error) override;
    bool AskCloseBrowser(const std::string& name) override;
    void ShowMessage(const std::string& text) override;
    void SaveLog() override;
    void RunFinished(const BookmarkNode& root) override;
    void RunEnded() override;

    // EventLogView: the Event Log page.
    void AppendText(const std::string& text) override;

    // Starts a run in this thread with `start` and gives its memory back when it is over.
    bool RunHere(const std::function<bool()>& start);
    // Starts a run on a worker thread with `start` and shows it in the tray.
    bool RunThreaded(const std::function<bool()>& start);
    // Runs `work` on the GUI thread (at once when already there) and waits for its answer.
    bool AnswerOnGuiThread(const std::function<bool()>& work);
    // Moves the lines a threaded run has written so far into the event log, in their order.
    void TakeRunLines();
    void InstallWebLinks(std::shared_ptr<const WebLinkTree> tree);
    void ThreadedRunEnded();
    void SetTrayIcon(const wxBitmap& icon, const wxString& tooltip);

    const Profile& profile;
    SettingsSession& settingsSession;
    ProfileFiles files;
    AppSettings settings;
    BrowserList browsers;
    EventLog eventLog;
    std::unique_ptr<RunController> runs;

    std::unique_ptr<WebLinksMenu> webLinksMenu;
    bool webLinksMenuShown = false;
    std::shared_ptr<const WebLinkTree> waitingWebLinks;  // a rebuild that came while shown

    std::unique_ptr<CorvoTaskBarIcon> taskBarIcon;
    bool trayIconShown = false;
    wxBitmap restIcon;
    std::array<wxBitmap, 4> syncIcons;
    std::unique_ptr<wxTimer> syncTimer;
    int animationFrame = 0;
    bool animating = false;
    wxString animationTooltip;
    // Threaded runs started here and those whose end reached the GUI thread: the animation stops
    // when they are even, whatever order the ends and new starts come in.
    int threadedRunsStarted = 0;
    int threadedRunsEnded = 0;
    // A run in the GUI thread is under way further up the stack (its question is showing).
    int callerThreadRuns = 0;
    bool closing = false;
    // Questions of a threaded run on the screen, and an Exit that waits for their answers.
    int questionsShowing = 0;
    bool exitWhenAnswered = false;
    // The loop that lets a run finish while the program closes.
    wxEventLoopBase* waitLoop = nullptr;

    std::unique_ptr<wxHtmlHelpController> help;
    // The news download and its window, from the first click on "Corvonest News".
    std::unique_ptr<ProductNewsDownload> news;

    // Lines of a threaded run on their way to the GUI thread.
    std::mutex runLinesMutex;
    std::vector<std::string> runLines;
    bool runLinesPosted = false;
    // While the lines are taken, the page gets them in one piece.
    bool collectingText = false;
    wxString collectedText;

    wxNotebook* notebook = nullptr;
    wxGenericHyperlinkCtrl* siteLink = nullptr;
    // Settings page.
    wxCheckBox* loadAtStartupBox = nullptr;
    wxCheckBox* splashBox = nullptr;
    wxCheckBox* syncAtStartupBox = nullptr;
    wxCheckBox* syncAtExitBox = nullptr;
    wxCheckBox* backupBox = nullptr;
    wxCheckBox* missingAsDeletedBox = nullptr;
    wxCheckBox* useProxyBox = nullptr;
    wxSpinCtrl* keepLastSpin = nullptr;
    // Book Sets, Browsers and Event Log pages.
    wxTextCtrl* booksetNameField = nullptr;
    wxListBox* browserList = nullptr;
    wxTextCtrl* logText = nullptr;
    wxCheckBox* saveLogBox = nullptr;

    wxDECLARE_CLASS(CorvoConfigFrame);
    wxDECLARE_EVENT_TABLE();
};
