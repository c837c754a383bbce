// The configuration frame's commands that open the dialogs of the add-browser, remove-browser,
// import/export, proxy and news flows. Until those dialogs exist, the commands do nothing.
#include <wx/hyperlink.h>

#include "ui/corvo_config_frame.h"

void CorvoConfigFrame::AddBrowsers() {}

void CorvoConfigFrame::RemoveSelectedBrowser() {}

void CorvoConfigFrame::OnImport(wxCommandEvent&) {}

void CorvoConfigFrame::OnExport(wxCommandEvent&) {}

void CorvoConfigFrame::OnEditProxySettings(wxHyperlinkEvent&) {}

void CorvoConfigFrame::OnNews(wxHyperlinkEvent&) {}

std::optional<wxRect> CorvoConfigFrame::CloseNewsWindow() {
    return std::nullopt;
}
