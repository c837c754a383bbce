// CorvoTaskBarIcon: the tray icon with its command menu and its menu of the Bookset's links.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/taskbar.h>
#include <wx/timer.h>

#include "ui/tray_clicks.h"

class CorvoConfigFrame;
class wxMenu;

// A right click shows the command menu (About, Help, Synchronize, Configuration, Exit); a single
// left click shows the web links menu where the click was, 700 ms later; a double click starts a
// synchronisation. About, Synchronize and Help are posted to the frame; Configuration, Exit and
// the menu's links are handled here. Created and owned by the configuration frame, which
// outlives it; GUI thread.
class CorvoTaskBarIcon : public wxTaskBarIcon {
public:
    explicit CorvoTaskBarIcon(CorvoConfigFrame& frame);
    CorvoTaskBarIcon(const CorvoTaskBarIcon&) = delete;
    CorvoTaskBarIcon& operator=(const CorvoTaskBarIcon&) = delete;
    ~CorvoTaskBarIcon() override;

    // The command menu as a right click shows it, before its update pass: About, Help,
    // separator, Synchronize, Configuration, separator, Exit; About, Synchronize and
    // Configuration disabled while the frame is shown.
    std::unique_ptr<wxMenu> BuildCommandMenu() const;

protected:
    // The right click: drops a pending single click and gives the command menu, after its update
    // pass, to the toolkit, which shows it and deletes it.
    wxMenu* CreatePopupMenu() override;

private:
    void OnLeftDown(wxTaskBarIconEvent& event);
    void OnClickTimer(wxTimerEvent& event);
    void OnShowWebLinks(wxCommandEvent& event);
    void OnUpdateSynchronize(wxUpdateUIEvent& event);
    void OnFrameCommand(wxCommandEvent& event);
    void OnConfiguration(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnHome(wxCommandEvent& event);
    void OnWebLink(wxCommandEvent& event);

    CorvoConfigFrame& frame;
    TrayClicks clicks;
    std::unique_ptr<wxTimer> clickTimer;  // created by the first left click
    wxPoint clickPosition;
    // The desktop's active window when the click came: when another one is active once the
    // delay is over, the user has turned to something else and no menu is shown.
    uint64_t activeWindowAtClick = 0;

    wxDECLARE_EVENT_TABLE();
};
