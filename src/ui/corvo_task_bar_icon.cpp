// CorvoTaskBarIcon: the tray icon with its command menu and its menu of the Bookset's links.
#include "ui/corvo_task_bar_icon.h"

#include <chrono>

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "ui/command_ids.h"
#include "ui/corvo_config_frame.h"
#include "ui/desktop_shell.h"
#include "ui/display_text.h"
#include "ui/web_links_menu.h"

namespace {

constexpr int kClickTimer = 1;
constexpr int kSingleClickDelayMilliseconds = 700;

// Opens `url` in the default browser; a link that cannot be opened is passed over in silence.
void OpenLink(const std::string& url) {
    if (url.empty()) {
        return;
    }
    wxLogNull quiet;
    wxLaunchDefaultBrowser(FromBytes(url));
}

}  // namespace

wxBEGIN_EVENT_TABLE(CorvoTaskBarIcon, wxTaskBarIcon)
    EVT_TASKBAR_LEFT_DOWN(CorvoTaskBarIcon::OnLeftDown)
    EVT_TIMER(kClickTimer, CorvoTaskBarIcon::OnClickTimer)
    EVT_MENU(kShowWebLinksCommand, CorvoTaskBarIcon::OnShowWebLinks)
    EVT_UPDATE_UI(kSynchronizeCommand, CorvoTaskBarIcon::OnUpdateSynchronize)
    EVT_MENU(kAboutCommand, CorvoTaskBarIcon::OnFrameCommand)
    EVT_MENU(kSynchronizeCommand, CorvoTaskBarIcon::OnFrameCommand)
    EVT_MENU(kHelpCommand, CorvoTaskBarIcon::OnFrameCommand)
    EVT_MENU(kConfigurationCommand, CorvoTaskBarIcon::OnConfiguration)
    EVT_MENU(kExitCommand, CorvoTaskBarIcon::OnExit)
    EVT_MENU(kHomeCommand, CorvoTaskBarIcon::OnHome)
    EVT_MENU_RANGE(WebLinksMenu::kFirstItemId, WebLinksMenu::kLastItemId,
                   CorvoTaskBarIcon::OnWebLink)
wxEND_EVENT_TABLE()

CorvoTaskBarIcon::CorvoTaskBarIcon(CorvoConfigFrame& frame)
    : frame(frame), clicks(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC)) {}

CorvoTaskBarIcon::~CorvoTaskBarIcon() = default;

std::unique_ptr<wxMenu> CorvoTaskBarIcon::BuildCommandMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kAboutCommand, "&About");
    menu->Append(kHelpCommand, "&Help");
    menu->AppendSeparator();
    menu->Append(kSynchronizeCommand, "&Synchronize");
    menu->Append(kConfigurationCommand, "&Configuration");
    menu->AppendSeparator();
    menu->Append(kExitCommand, "E&xit");
    if (frame.IsShown()) {
        menu->Enable(kSynchronizeCommand, false);
        menu->Enable(kConfigurationCommand, false);
        menu->Enable(kAboutCommand, false);
    }
    return menu;
}

wxMenu* CorvoTaskBarIcon::CreatePopupMenu() {
    clickTimer.reset();
    clicks.RightPress();
    std::unique_ptr<wxMenu> menu = BuildCommandMenu();
    // The toolkit's own update pass does not reach this icon's handlers.
    menu->UpdateUI(this);
    return menu.release();
}

void CorvoTaskBarIcon::OnLeftDown(wxTaskBarIconEvent&) {
    // Not skipped: the toolkit would follow every press with a double click event of its own.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    switch (clicks.LeftPress(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) {
        case TrayClicks::Press::Ignore:
            return;
        case TrayClicks::Press::DoubleClick:
            wxQueueEvent(&frame, new wxCommandEvent(wxEVT_MENU, kSynchronizeCommand));
            return;
        case TrayClicks::Press::StartDelay:
            break;
    }
    if (!clickTimer) {
        clickTimer = std::make_unique<wxTimer>(this, kClickTimer);
    }
    clickPosition = wxGetMousePosition();
    activeWindowAtClick = ActiveDesktopWindow();
    clickTimer->StartOnce(kSingleClickDelayMilliseconds);
}

void CorvoTaskBarIcon::OnClickTimer(wxTimerEvent&) {
    // The menu runs a loop of its own: show it from the queue, not from inside the timer.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, kShowWebLinksCommand));
}

void CorvoTaskBarIcon::OnShowWebLinks(wxCommandEvent&) {
    if (!clicks.DelayEnded() || ActiveDesktopWindow() != activeWindowAtClick) {
        return;
    }
    WebLinksMenu* links = frame.WebLinks();
    std::unique_ptr<wxMenu> homeOnly;
    wxMenu* menu = nullptr;
    if (links != nullptr) {
        menu = &links->Menu();
    } else {
        homeOnly = WebLinksMenu::HomeOnly();
        menu = homeOnly.get();
    }
    // A one-pixel window where the click was, under the menu's corner: the menu opens there
    // even when the pointer has moved on, and its commands come back to this icon.
    auto* anchor = new wxPopupWindow(nullptr);
    anchor->SetSize(clickPosition.x, clickPosition.y, 1, 1);
    anchor->Show();
    anchor->PushEventHandler(this);
    frame.SetWebLinksMenuShown(true);
    anchor->PopupMenu(menu, 0, 0);
    if (links != nullptr) {
        links->Collapse();
    }
    frame.SetWebLinksMenuShown(false);
    anchor->PopEventHandler();
    anchor->Destroy();
}

void CorvoTaskBarIcon::OnUpdateSynchronize(wxUpdateUIEvent& event) {
    if (frame.RunActive()) {
        event.Enable(false);
    } else if (!frame.IsShown()) {
        event.Enable(true);
    }
}

void CorvoTaskBarIcon::OnFrameCommand(wxCommandEvent& event) {
    wxQueueEvent(&frame, new wxCommandEvent(wxEVT_MENU, event.GetId()));
}

void CorvoTaskBarIcon::OnConfiguration(wxCommandEvent&) {
    frame.ShowConfiguration();
}

void CorvoTaskBarIcon::OnExit(wxCommandEvent&) {
    // Closing runs loops of its own: not from inside the menu.
    frame.CallAfter(&CorvoConfigFrame::ExitProgram);
}

void CorvoTaskBarIcon::OnHome(wxCommandEvent&) {
    OpenLink(frame.Settings().ProductSite);
}

void CorvoTaskBarIcon::OnWebLink(wxCommandEvent& event) {
    // The same identifier stands for an item in every menu: the menu tells which.
    if (WebLinksMenu* links = frame.WebLinks()) {
        OpenLink(links->UrlOfItem(wxDynamicCast(event.GetEventObject(), wxMenu), event.GetId()));
    }
}
