// CorvoConfigFrame: the configuration window and the hub of the running tray program.
#include "ui/corvo_config_frame.h"

#include <algorithm>
#include <future>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/run_controller.h"
#include "app/settings_session.h"
#include "platform/file_system.h"
#include "platform/process_memory.h"
#include "platform/settings_store.h"
#include "ui/command_ids.h"
#include "ui/corvo_app.h"
#include "ui/corvo_task_bar_icon.h"
#include "ui/display_text.h"
#include "ui/embedded_pictures.h"
#include "ui/product_news_download.h"
#include "ui/program_info.h"
#include "ui/web_link_tree.h"
#include "ui/web_links_menu.h"

namespace {

constexpr char kSection[] = "Corvonest";
constexpr int kAnimationMilliseconds = 250;
constexpr int kDefaultPosition = 50;
// Room around a tab's label in the notebook's row of tabs.
constexpr int kTabPadding = 40;

// With a tray the frame has only a caption and a system menu: no close, minimise or resize box, so
// hiding it through Save or Cancel is the only way out of it.
long FrameStyle() {
    // Without a tray the frame is the only way in and out: it can be closed and minimised.
    const long noTray = wxTaskBarIcon::IsAvailable() ? 0 : wxCLOSE_BOX | wxMINIMIZE_BOX;
    return wxCAPTION | wxSYSTEM_MENU | noTray;
}

wxButton* NewButton(wxWindow* parent, int id, const wxString& label) {
    // Every button is 75 pixels wide; the height is left to the toolkit.
    return new wxButton(parent, id, label, wxDefaultPosition, wxSize(75, -1));
}

}  // namespace

wxIMPLEMENT_CLASS(CorvoConfigFrame, wxFrame);

// The update-UI entries grey out Synchronize, Import and Export whenever a run is active, and F1
// arrives as the kHelpCommand menu event through the accelerator set in the constructor.
wxBEGIN_EVENT_TABLE(CorvoConfigFrame, wxFrame)
    EVT_UPDATE_UI(kSynchronizeCommand, CorvoConfigFrame::OnUpdateRunCommand)
    EVT_UPDATE_UI(kImportButton, CorvoConfigFrame::OnUpdateRunCommand)
    EVT_UPDATE_UI(kExportButton, CorvoConfigFrame::OnUpdateRunCommand)
    EVT_MENU(kAboutCommand, CorvoConfigFrame::OnAbout)
    EVT_MENU(kConfigurationCommand, CorvoConfigFrame::OnConfiguration)
    EVT_MENU(kSynchronizeCommand, CorvoConfigFrame::OnSynchronize)
    EVT_MENU(kHelpCommand, CorvoConfigFrame::OnHelp)
    EVT_BUTTON(kSaveButton, CorvoConfigFrame::OnSave)
    EVT_BUTTON(kCancelButton, CorvoConfigFrame::OnCancel)
    EVT_BUTTON(kHelpCommand, CorvoConfigFrame::OnHelp)
    EVT_BUTTON(kSynchronizeCommand, CorvoConfigFrame::OnSynchronize)
    EVT_BUTTON(kImportButton, CorvoConfigFrame::OnImport)
    EVT_BUTTON(kExportButton, CorvoConfigFrame::OnExport)
    EVT_BUTTON(kViewLogButton, CorvoConfigFrame::OnViewLogFile)
    EVT_BUTTON(kPurgeLogButton, CorvoConfigFrame::OnPurgeLogFile)
    EVT_HYPERLINK(kNewsLink, CorvoConfigFrame::OnNews)
    EVT_HYPERLINK(kAddBrowserLink, CorvoConfigFrame::OnAddBrowser)
    EVT_HYPERLINK(kRemoveBrowserLink, CorvoConfigFrame::OnRemoveBrowser)
    EVT_HYPERLINK(kRestoreBackupLink, CorvoConfigFrame::OnRestoreBackup)
    EVT_HYPERLINK(kEditProxyLink, CorvoConfigFrame::OnEditProxySettings)
    EVT_CLOSE(CorvoConfigFrame::OnClose)
    EVT_TIMER(kSyncAnimationTimer, CorvoConfigFrame::OnSyncTimer)
    EVT_HELP(wxID_ANY, CorvoConfigFrame::OnHelpRequest)
wxEND_EVENT_TABLE()

CorvoConfigFrame::CorvoConfigFrame(const Profile& profile, SettingsSession& settingsSession,
                                   const wxString& title, const wxPoint& position,
                                   const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, FrameStyle(), "frame"),
      profile(profile),
      settingsSession(settingsSession),
      animationTooltip("Synchronizing...") {
    // The resting icon and the four animation pictures, CorvoSync1 to CorvoSync4, are loaded once
    // here and reused for every tray update.
    SetIcons(ResourceIcons("CORVONEST"));
    restIcon = ResourceBitmap("CORVONEST", 16);
    for (size_t i = 0; i < syncIcons.size(); ++i) {
        syncIcons[i] = ResourceBitmap("CorvoSync" + std::to_string(i + 1), 16);
    }

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    notebook = new wxNotebook(panel, wxID_ANY);
    notebook->AddPage(CreateWelcomePage(notebook), "Welcome");
    notebook->AddPage(CreateSettingsPage(notebook), "Settings");
    notebook->AddPage(CreateBookSetsPage(notebook), "Book Sets");
    notebook->AddPage(CreateBrowsersPage(notebook), "Browsers");
    notebook->AddPage(CreateEventLogPage(notebook), "Event Log");
    notebook->AddPage(CreateAboutPage(notebook), "About");
    // The frame is fitted to its content; every tab is part of it.
    int tabsWidth = 0;
    // Six tabs each add their label width plus 40; labels totalling 300 pixels give 300 + 6 × 40 =
    // 540, and the notebook is never narrower than that.
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        tabsWidth += notebook->GetTextExtent(notebook->GetPageText(page)).x + kTabPadding;
    }
    notebook->SetMinSize(wxSize(std::max(notebook->GetBestSize().x, tabsWidth), -1));

    // Shows the default site until the settings name theirs.
    siteLink = new wxGenericHyperlinkCtrl(panel, wxID_ANY, ProductSiteHost(settings.ProductSite),
                                          settings.ProductSite);
    // Normal and visited share one colour so the link looks the same after it has been clicked.
    siteLink->SetNormalColour(*wxBLUE);
    siteLink->SetVisitedColour(*wxBLUE);
    siteLink->SetHoverColour(*wxRED);
    siteLink->SetFont(siteLink->GetFont().Bold());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(NewButton(panel, kHelpCommand, "Help"));
    buttons->AddStretchSpacer();
    buttons->Add(siteLink, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(NewButton(panel, kSaveButton, "Save"));
    buttons->AddSpacer(6);
    buttons->Add(NewButton(panel, kCancelButton, "Cancel"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(notebook, 1, wxEXPAND | wxALL, 6);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    panel->SetSizer(column);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(panel, 1, wxEXPAND);
    // The frame takes the size its sizers ask for, including the tab row minimum set above.
    SetSizerAndFit(content);

    // The toolkit turns no key into a help request by itself.
    wxAcceleratorEntry helpKey(wxACCEL_NORMAL, WXK_F1, kHelpCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, &helpKey));

    // Created last, so a failure message finds the frame fully built; the frame is still hidden,
    // so the message box has no owner.
    CreateTrayIcon();
}

CorvoConfigFrame::~CorvoConfigFrame() {
    // A run still going talks to this frame until its thread has ended.
    runs.reset();
    eventLog.SetView(nullptr);
}

void CorvoConfigFrame::CreateTrayIcon() {
    taskBarIcon = std::make_unique<CorvoTaskBarIcon>(*this);
    // SetIcon() is only tried when the platform has a tray; either failure leaves trayIconShown
    // false, which makes SetTrayIcon() do nothing and Dismiss() minimise instead of hide.
    trayIconShown = wxTaskBarIcon::IsAvailable() &&
                    taskBarIcon->SetIcon(wxBitmapBundle(restIcon), TranslatedText("Corvonest"));
    if (!trayIconShown) {
        ShowError("Could not set system tray icon.");
        EnableCloseButton(true);
    }
}

void CorvoConfigFrame::ResolveProfileFiles() {
    // Until this runs, runs is null and every Start or Run call returns false at once.
    files = profile.ResolveProfileFiles();
    eventLog.SetFilePath(files.logFilePath);
    eventLog.SetView(this);
    RunHost& host = *this;
    // The controller keeps references to this frame's settings and browser list, so a run always
    // sees the values last loaded or saved.
    runs = std::make_unique<RunController>(host, settings, browsers, files.booksetFilePath,
                                           profile.BackupFolder());
}

void CorvoConfigFrame::LoadSettings() {
    ControlSettings controls;
    LoadSettingsFiles(settingsSession, profile.MasterFilePath(), files.settingsFilePath, settings,
                      controls, browsers);
    // The list box is rebuilt from scratch, in the order of the loaded browser list.
    browserList->Clear();
    for (const BrowserEntry& browser : browsers) {
        browserList->Append(FromBytes(browser.Name));
    }
    // A place saved on a screen that is gone would put the window out of reach.
    const wxPoint position(controls.x, controls.y);
    // wxDisplay::GetFromPoint() returns wxNOT_FOUND for a point on no connected screen; the window
    // then goes to (50, 50).
    Move(wxDisplay::GetFromPoint(position) == wxNOT_FOUND
             ? wxPoint(kDefaultPosition, kDefaultPosition)
             : position);

    loadAtStartupBox->SetValue(controls.LoadAtStartup);
    splashBox->SetValue(settings.SplashAtStartup);
    syncAtStartupBox->SetValue(settings.SyncAtStartup);
    syncAtExitBox->SetValue(settings.SyncAtExit);
    keepLastSpin->SetValue(settings.NumBackups);
    backupBox->SetValue(settings.BackupOnSync);
    missingAsDeletedBox->SetValue(settings.MissingAsDeleted);
    useProxyBox->SetValue(settings.UseProxyServer);
    saveLogBox->SetValue(settings.SaveLog);
    eventLog.SetSaveToFile(settings.SaveLog);
    siteLink->SetLabel(FromBytes(ProductSiteHost(settings.ProductSite)));
    siteLink->SetURL(FromBytes(settings.ProductSite));
    // The site label can change length, so the button row is laid out again.
    siteLink->GetParent()->Layout();
}

void CorvoConfigFrame::SaveSettings() {
    // Load-at-startup is not part of AppSettings; it goes to SaveSettingsFiles() on its own.
    const bool loadAtStartup = loadAtStartupBox->GetValue();
    settings.SplashAtStartup = splashBox->GetValue();
    settings.SyncAtStartup = syncAtStartupBox->GetValue();
    settings.SyncAtExit = syncAtExitBox->GetValue();
    settings.BackupOnSync = backupBox->GetValue();
    settings.NumBackups = keepLastSpin->GetValue();
    settings.MissingAsDeleted = missingAsDeletedBox->GetValue();
    settings.SaveLog = saveLogBox->GetValue();
    settings.UseProxyServer = useProxyBox->GetValue();
    SaveSettingsFiles(settingsSession, profile.MasterFilePath(), files.settingsFilePath, settings,
                      loadAtStartup);
    eventLog.SetSaveToFile(settings.SaveLog);
}

bool CorvoConfigFrame::StartSync(bool inCallerThread) {
    if (inCallerThread) {
        // The caller-thread form is the one OnClose() uses for sync at exit: it returns only once
        // the run is over.
        return RunHere([this] { return runs->StartSync(true); });
    }
    return RunThreaded([this] { return runs->StartSync(false); });
}

bool CorvoConfigFrame::StartImport(BrowserType kind, const std::string& path) {
    // Capturing by reference is enough: RunThreaded() calls the lambda before it returns.
    return RunThreaded([&] { return runs->StartImport(kind, path); });
}

bool CorvoConfigFrame::StartExport(BrowserType kind, const std::string& path) {
    return RunThreaded([&] { return runs->StartExport(kind, path); });
}

bool CorvoConfigFrame::LoadBookset() {
    return RunHere([this] { return runs->LoadBookset(); });
}

bool CorvoConfigFrame::RunImportNewBrowser() {
    return RunHere([this] { return runs->RunImportNewBrowser(); });
}

bool CorvoConfigFrame::RunHere(const std::function<bool()>& start) {
    if (!runs || closing) {
        return false;
    }
    // The count lets ExitProgram() see that a run in this thread is under way further up the
    // stack, for example while one of its questions is showing.
    ++callerThreadRuns;
    const bool started = start();
    --callerThreadRuns;
    // The run's working tree is gone; only the web links menu's copy of it stays.
    ReturnFreeMemory();
    return started;
}

bool CorvoConfigFrame::RunThreaded(const std::function<bool()>& start) {
    // start() is only called once the controller exists and the frame is not closing; a refused
    // start leaves the counters and the tray alone.
    if (!runs || closing || !start()) {
        return false;
    }
    ++threadedRunsStarted;
    StartAnimation();
    return true;
}

bool CorvoConfigFrame::RunActive() const {
    return runs && runs->Busy();
}

void CorvoConfigFrame::StartAnimation() {
    // A second threaded run while one is going keeps the running timer and its current picture.
    if (syncTimer) {
        return;
    }
    animationFrame = 0;
    syncTimer = std::make_unique<wxTimer>(this, kSyncAnimationTimer);
    // The first picture goes up at once instead of after the first 250 ms tick.
    SetTrayIcon(syncIcons[0], animationTooltip);
    syncTimer->Start(kAnimationMilliseconds);
    animating = true;
}

void CorvoConfigFrame::OnSyncTimer(wxTimerEvent&) {
    // One turn is six ticks: the first and the last picture stay up for two of them.
    static constexpr int kPictureOfFrame[] = {0, 1, 2, 3, 3, 0};
    const wxBitmap& icon = syncIcons[kPictureOfFrame[animationFrame]];
    // animationFrame runs 0 to 5 and wraps, so a full turn is 6 × 250 = 1500 ms.
    animationFrame = animationFrame == 5 ? 0 : animationFrame + 1;
    SetTrayIcon(icon, animationTooltip);
}

void CorvoConfigFrame::StopAnimation() {
    // Destroying the timer stops its ticks, so no late OnSyncTimer() puts an animation picture
    // back over the resting icon.
    syncTimer.reset();
    SetTrayIcon(restIcon, TranslatedText("Corvonest"));
    animating = false;
}

void CorvoConfigFrame::SetTrayIcon(const wxBitmap& icon, const wxString& tooltip) {
    if (trayIconShown) {
        taskBarIcon->SetIcon(wxBitmapBundle(icon), tooltip);
    }
}

void CorvoConfigFrame::ShowConfiguration() {
    // Show() alone does not bring a minimised frame back on every platform, so it is restored
    // first.
    if (IsIconized()) {
        Iconize(false);
    }
    Show(true);
    Raise();
    wxTheApp->SetTopWindow(this);
    SetFocus();
}

void CorvoConfigFrame::ExitProgram() {
    // A run in this thread is under way further up the stack: the frame must outlive it.
    if (closing || callerThreadRuns > 0) {
        return;
    }
    // A run's question is up: its answer must come back before the run can be waited for.
    if (questionsShowing > 0) {
        // AnswerOnGuiThread() posts ExitProgram() again once the last question is answered, and
        // every check here is made once more at that point.
        exitWhenAnswered = true;
        return;
    }
    if (IsShown() &&
        wxMessageBox("The Corvonest configuration screen is open.\nAre you sure you want to "
                     "exit?\n\nNOTE: New settings will be discarded if you continue.",
                     TranslatedText("Corvonest"), wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        return;
    }
    // Close(true) sends a close event that cannot be vetoed, so OnClose() takes its shutdown path
    // rather than the veto path.
    Close(true);
    wxTheApp->ExitMainLoop();
}

void CorvoConfigFrame::OpenHelp() {
    const std::string path = ProgramFilePath(profile.ProgramFolder(), "corvonest.htb");
    if (!IsFile(path)) {
        ShowError("An error occurred trying to open the CorvoNest help.");
        return;
    }
    // The controller is built once; when the book cannot be added it stays null, so the next
    // request tries again.
    if (!help) {
        auto controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, nullptr);
        bool added = false;
        {
            // Keeps the toolkit's own error messages about the book from appearing alongside the
            // one logged below.
            wxLogNull quiet;
            added = controller->AddBook(wxFileName(FromPath(path)));
        }
        if (!added) {
            wxLogError("%s",
                       "MS HTML Help functions are unavailable because the MS HTML Help library "
                       "is not installed on this machine. Please install it.");
            return;
        }
        help = std::move(controller);
    }
    help->DisplayIndex();
}

void CorvoConfigFrame::SetWebLinksMenuShown(bool shown) {
    webLinksMenuShown = shown;
    // A rebuild that came while the menu was up is installed as soon as it closes; while it is up,
    // each newer tree replaces the one waiting.
    if (!shown && waitingWebLinks) {
        InstallWebLinks(std::move(waitingWebLinks));
    }
}

void CorvoConfigFrame::InstallWebLinks(std::shared_ptr<const WebLinkTree> tree) {
    if (webLinksMenuShown) {
        waitingWebLinks = std::move(tree);
        return;
    }
    // The new menu replaces the old one outright and carries the current product site.
    webLinksMenu = std::make_unique<WebLinksMenu>(std::move(tree), settings.ProductSite);
}

void CorvoConfigFrame::OnUpdateRunCommand(wxUpdateUIEvent& event) {
    event.Enable(!RunActive());
}

void CorvoConfigFrame::OnAbout(wxCommandEvent&) {
    // The page is found by its label text, not by its place in the notebook.
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        if (notebook->GetPageText(page) == "About" &&
            notebook->GetSelection() != static_cast<int>(page)) {
            notebook->SetSelection(page);
        }
    }
    // Unlike ShowConfiguration(), this neither raises nor focuses a frame already shown, and does
    // not restore a minimised one.
    if (!IsShown()) {
        Show(true);
        wxTheApp->SetTopWindow(this);
    }
}

void CorvoConfigFrame::OnConfiguration(wxCommandEvent&) {
    ShowConfiguration();
}

void CorvoConfigFrame::OnSynchronize(wxCommandEvent&) {
    StartSync(false);
}

void CorvoConfigFrame::OnHelp(wxCommandEvent&) {
    OpenHelp();
}

void CorvoConfigFrame::OnHelpRequest(wxHelpEvent&) {
    OpenHelp();
}

void CorvoConfigFrame::OnSave(wxCommandEvent&) {
    SaveSettings();
    Dismiss();
}

void CorvoConfigFrame::OnCancel(wxCommandEvent&) {
    Dismiss();
}

void CorvoConfigFrame::Dismiss() {
    // Without a tray a hidden frame could not be reached again, so it is only minimised.
    if (trayIconShown) {
        Hide();
    } else {
        Iconize(true);
    }
}

void CorvoConfigFrame::OnViewLogFile(wxCommandEvent&) {
    // "exsits" (here and below) as users and their notes have always had it: kept as written.
    if (!IsFile(files.logFilePath)) {
        ShowError("No log file exsits to view.");
        return;
    }
    wxLaunchDefaultApplication(FromPath(files.logFilePath));
}

void CorvoConfigFrame::OnPurgeLogFile(wxCommandEvent&) {
    if (!IsFile(files.logFilePath)) {
        ShowError("No log file exsits to purge.");
        return;
    }
    // The file goes only on an explicit Yes; closing the box counts as No.
    if (wxMessageBox("Purge log file, are you sure?", TranslatedText("Corvonest"),
                     wxYES_NO | wxICON_QUESTION, DialogOwner()) == wxYES) {
        RemoveFile(files.logFilePath);
    }
}

void CorvoConfigFrame::OnAddBrowser(wxHyperlinkEvent&) {
    // Adding a browser runs a first import, and only one run goes at a time.
    if (!RunActive()) {
        AddBrowsers();
    }
}

void CorvoConfigFrame::OnRemoveBrowser(wxHyperlinkEvent&) {
    RemoveSelectedBrowser();
}

void CorvoConfigFrame::OnRestoreBackup(wxHyperlinkEvent&) {
    ShowError("Restore from backup not implemented yet");
}

void CorvoConfigFrame::OnClose(wxCloseEvent& event) {
    // A close the user asks for can be vetoed; only ExitProgram()'s Close(true) and the toolkit's
    // forced closes come through to the shutdown below.
    if (event.CanVeto()) {
        // The window manager's close (the close button when there is no tray) is the tray's
        // Exit, question included; during a run it is refused.
        event.Veto();
        if (!RunActive()) {
            // ExitProgram() is posted rather than called so its question box does not open inside
            // this close handler.
            CallAfter(&CorvoConfigFrame::ExitProgram);
        }
        return;
    }
    if (closing) {
        return;
    }
    if (settings.SyncAtExit) {
        // The sync at exit runs before closing is set, because RunHere() refuses once closing is
        // true; clearing SyncAtExit keeps a second pass from syncing again.
        StartSync(true);
        settings.SyncAtExit = false;
    }
    // From here on no new run starts, and another close or Exit returns at once.
    closing = true;
    WaitForRunToEnd();
    if (animating) {
        StopAnimation();
    }
    // The news window is closed before the settings store is opened so its last place and size can
    // be written with the frame's.
    const std::optional<wxRect> newsGeometry = CloseNewsWindow();
    syncTimer.reset();
    if (help) {
        help->Quit();
        help.reset();
    }
    const wxPoint position = GetPosition();

    // Only the frame's place and the news window's geometry are written at exit; the other
    // settings were written by Save.
    SettingsStore& store = settingsSession.OpenSettings(files.settingsFilePath);
    store.SetSection(kSection);
    store.WriteInt("x", position.x);
    store.WriteInt("y", position.y);
    if (newsGeometry) {
        store.WriteInt("News_x", newsGeometry->x);
        store.WriteInt("News_y", newsGeometry->y);
        store.WriteInt("News_w", newsGeometry->width);
        store.WriteInt("News_h", newsGeometry->height);
    }
    webLinksMenu.reset();
    settingsSession.CloseSettings();

    if (CorvoApp* app = RunningCorvoApp()) {
        // Clearing the pointer first means no code that reaches the frame through the application
        // finds a frame being destroyed.
        app->frame = nullptr;
    }
    Destroy();
}

void CorvoConfigFrame::WaitForRunToEnd() {
    // Equal counts mean no threaded run is still going, and the wait is skipped.
    if (threadedRunsEnded == threadedRunsStarted) {
        return;
    }
    animationTooltip = TranslatedText("Corvonest is finishing a synchronization...");
    SetTrayIcon(syncIcons[0], animationTooltip);
    // The run's lines and questions keep coming through the event queue meanwhile.
    wxGUIEventLoop loop;
    waitLoop = &loop;
    // The nested loop keeps dispatching events, so the run's lines, questions and end notice are
    // handled; ThreadedRunEnded() stops it through waitLoop when the counts are even again.
    loop.Run();
    waitLoop = nullptr;
    runs->WaitUntilIdle();
}

void CorvoConfigFrame::SaveEventLog() {
    if (!eventLog.SaveToFile()) {
        ShowError(TranslatedText("Error saving log file."));
    }
}

void CorvoConfigFrame::ShowError(const wxString& text) {
    wxMessageBox(text, TranslatedText("Corvonest"), wxOK | wxICON_ERROR, DialogOwner());
}

wxWindow* CorvoConfigFrame::DialogOwner() {
    // The toolkit brings a message box's owner up with it: a hidden frame stays out of it.
    return IsShown() ? this : nullptr;
}

bool CorvoConfigFrame::AnswerOnGuiThread(const std::function<bool()>& work) {
    if (wxThread::IsMain()) {
        return work();
    }
    std::promise<bool> answer;
    std::future<bool> answered = answer.get_future();
    // The lambda may capture work and answer by reference because the calling thread stays blocked
    // in get() until set_value() has run.
    CallAfter([this, &work, &answer] {
        // Lines the run wrote before asking are shown before its question appears.
        TakeRunLines();
        ++questionsShowing;
        const bool answeredYes = work();
        --questionsShowing;
        answer.set_value(answeredYes);
        // An Exit deferred while questions were up is posted again once the last one is answered.
        if (questionsShowing == 0 && exitWhenAnswered) {
            exitWhenAnswered = false;
            CallAfter(&CorvoConfigFrame::ExitProgram);
        }
    });
    return answered.get();
}

void CorvoConfigFrame::Log(const std::string& line) {
    if (wxThread::IsMain()) {
        eventLog.AppendLine(line);
        return;
    }
    // Lines are queued under the lock, and only one TakeRunLines() is posted per batch; a line
    // queued after the batch was taken posts a new one.
    std::lock_guard<std::mutex> lock(runLinesMutex);
    runLines.push_back(line);
    if (!runLinesPosted) {
        runLinesPosted = true;
        CallAfter(&CorvoConfigFrame::TakeRunLines);
    }
}

void CorvoConfigFrame::TakeRunLines() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(runLinesMutex);
        // Swapping under the lock and clearing the flag together means any later line posts its
        // own TakeRunLines().
        lines.swap(runLines);
        runLinesPosted = false;
    }
    // While the flag is set, AppendText() collects into collectedText, so a batch reaches the
    // control in a single AppendText() call.
    collectingText = true;
    for (const std::string& line : lines) {
        eventLog.AppendLine(line);
    }
    collectingText = false;
    if (!collectedText.empty()) {
        logText->AppendText(collectedText);
        collectedText.clear();
    }
}

void CorvoConfigFrame::AppendText(const std::string& text) {
    // The file wants CR LF; the page one line break.
    std::string_view line = text;
    // "Done\r\n" becomes "Done\n", and "Done" also becomes "Done\n"; only a trailing CR LF pair is
    // removed.
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") {
        line.remove_suffix(2);
    }
    const wxString shown = FromBytes(line) + "\n";
    if (collectingText) {
        collectedText += shown;
    } else {
        logText->AppendText(shown);
    }
}

bool CorvoConfigFrame::AskRetry(ServerDirection direction, const std::string& error) {
    const char* intro = direction == ServerDirection::Download
                            ? "The following error occurred downloading bookmarks from the "
                              "server:\n\n"
                            : "The following error occurred uploading bookmarks to the server:\n\n";
    const wxString text =
        TranslatedText(intro) + FromBytes(error) +
        TranslatedText("\n\nClick 'OK' to try again, or 'Cancel' to abort synchronization.");
    // OK returns true, which asks the run to try again; Cancel or closing the box returns false.
    return AnswerOnGuiThread([&] {
        return wxMessageBox(text, TranslatedText("Corvonest"), wxOK | wxCANCEL | wxICON_ERROR,
                            DialogOwner()) == wxOK;
    });
}

bool CorvoConfigFrame::AskCloseBrowser(const std::string& name) {
    wxString text =
        TranslatedText("Please close %s browser.  Click Cancel to abort synchronization.");
    // Only the first "%s" in the translated text is replaced with the browser name.
    text.Replace("%s", FromBytes(name), false);
    return AnswerOnGuiThread([&] {
        // This box has no owner even while the frame is shown.
        return wxMessageBox(text, TranslatedText("Corvonest"), wxOK | wxCANCEL | wxICON_QUESTION,
                            nullptr) == wxOK;
    });
}

void CorvoConfigFrame::ShowMessage(const std::string& text) {
    const wxString shown = FromBytes(text);
    // The answer is always true; the run only waits until the box is dismissed.
    AnswerOnGuiThread([&] {
        wxMessageBox(shown, wxMessageBoxCaptionStr, wxOK | wxICON_NONE, DialogOwner());
        return true;
    });
}

void CorvoConfigFrame::SaveLog() {
    if (wxThread::IsMain()) {
        SaveEventLog();
        return;
    }
    CallAfter([this] {
        // The queued lines are taken first so the saved file includes everything written so far.
        TakeRunLines();
        SaveEventLog();
    });
}

void CorvoConfigFrame::RunFinished(const BookmarkNode& root) {
    // The copy is made here, on the run's thread: the GUI thread only swaps it in.
    auto tree = std::make_shared<const WebLinkTree>(root);
    if (wxThread::IsMain()) {
        InstallWebLinks(std::move(tree));
        return;
    }
    // The lambda holds its own copy of the shared pointer, keeping the tree alive until the GUI
    // thread installs it.
    CallAfter([this, tree] {
        TakeRunLines();
        InstallWebLinks(tree);
    });
}

void CorvoConfigFrame::RunEnded() {
    // The end notice is always posted, even from the GUI thread, and lines are taken first so they
    // appear before the end is counted.
    CallAfter([this] {
        TakeRunLines();
        ThreadedRunEnded();
    });
}

void CorvoConfigFrame::ThreadedRunEnded() {
    ++threadedRunsEnded;
    // Another threaded run has started since, so the animation and the wait go on.
    if (threadedRunsEnded != threadedRunsStarted) {
        return;
    }
    if (IsShown()) {
        SetFocus();
    }
    StopAnimation();
    if (waitLoop != nullptr) {
        // Ends the nested loop in WaitForRunToEnd() so the shutdown in OnClose() can go on.
        waitLoop->ScheduleExit();
    }
    ReturnFreeMemory();
}
