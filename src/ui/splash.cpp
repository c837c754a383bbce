// The splash window shown at start-up.
#include "ui/splash.h"

#include <wx/splash.h>
#include <wx/stattext.h>

#include "ui/program_info.h"

// The splash pointer is used only to put the version label on its inner window.
void ShowSplash(const wxBitmap& picture, wxWindow* parent) {
    // The window deletes itself when its time is up.
    auto* splash = new wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 3000,
                                      parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    // As a child of that window, the label is deleted together with the splash.
    auto* version = new wxStaticText(splash->GetSplashWindow(), wxID_ANY, VersionText(),
                                     wxPoint(450, 30), wxSize(200, 22), wxTRANSPARENT_WINDOW);
    wxFont font = version->GetFont().Bold();
    // Bold and two points above the label's default size.
    font.SetPointSize(font.GetPointSize() + 2);
    version->SetFont(font);
    version->SetBackgroundColour(*wxWHITE);
}
