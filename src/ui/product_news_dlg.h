// ProductNewsDlg: the news window, the product news page shown as HTML.
#pragma once

#include <optional>
#include <string>

#include <wx/dialog.h>

class wxHtmlWindow;
class wxStaticText;

wxDECLARE_EVENT(wxEVT_NEWS_LINK, wxCommandEvent);

// The page is untrusted text from the network: the HTML view runs no scripts and loads nothing
// (no pictures, no frames), and a click on a link opens it in the default web browser only when
// it is an http or https address. Close and the close box only hide the window. A child of the
// configuration frame; GUI thread.
class ProductNewsDlg : public wxDialog {
public:
    ProductNewsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                   const wxSize& size, long style);

    // Shows `html` (UTF-8, else 8-bit text) as the page.
    void SetPage(const std::string& html);
    void SetStatusText(const wxString& text);

    wxHtmlWindow* HtmlView() const { return htmlView; }
    wxStaticText* StatusText() const { return statusText; }

private:
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnNewsLink(wxCommandEvent& event);

    wxHtmlWindow* htmlView;
    wxStaticText* statusText;

    wxDECLARE_CLASS(ProductNewsDlg);
    wxDECLARE_EVENT_TABLE();
};

namespace product_news_dlg_internal {

// The address to hand to the web browser for a link of the news page: `link` when it is an
// absolute http or https address, with blanks, quotes and control characters percent-encoded;
// nullopt for anything else (file:, javascript:, relative links, ...).
std::optional<std::string> WebLinkToOpen(const std::string& link);

}  // namespace product_news_dlg_internal
