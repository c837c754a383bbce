// ProductNewsDlg: the news window, the product news page shown as HTML.
#include "ui/product_news_dlg.h"

#include <cstdio>

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/ascii_text.h"
#include "ui/display_text.h"

// Sent by the HTML view for each clicked link, with the link's href as its string; as a command
// event it travels up to the dialog, whose table catches it from any id.
wxDEFINE_EVENT(wxEVT_NEWS_LINK, wxCommandEvent);

namespace {

// The Close button's id, which the event table routes to OnCloseButton.
constexpr int kCloseButton = 5001;

// The toolkit's HTML view, except that a link is reported instead of followed and nothing the
// page names is ever fetched.
class NewsHtmlWindow : public wxHtmlWindow {
public:
    explicit NewsHtmlWindow(wxWindow* parent)
        : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN, "htmlWindow") {}

    // Instead of following the link, hands its href to the dialog through wxEVT_NEWS_LINK, so the
    // view's own page never changes on a click.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override {
        wxCommandEvent event(wxEVT_NEWS_LINK, GetId());
        event.SetEventObject(this);
        event.SetString(link.GetHref());
        GetEventHandler()->ProcessEvent(event);
    }

    // Refuses every URL the page asks to load, such as pictures and frames, whatever its kind.
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const override {
        return wxHTML_BLOCK;
    }
};

}  // namespace

namespace product_news_dlg_internal {

std::optional<std::string> WebLinkToOpen(const std::string& link) {
    const std::string_view trimmed = Trim(link);
    if (!StartsWithIgnoringCase(trimmed, "http://") &&
        !StartsWithIgnoringCase(trimmed, "https://")) {
        return std::nullopt;
    }
    std::string address;
    for (char c : trimmed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' ||
            c == '>' || c == '`') {
            char encoded[4];
            std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
            address += encoded;
        } else {
            address += c;
        }
    }
    // Nothing but the scheme is no address at all.
    const size_t host = address.find("://") + 3;
    if (host >= address.size() || address[host] == '/') {
        return std::nullopt;
    }
    return address;
}

}  // namespace product_news_dlg_internal

wxIMPLEMENT_CLASS(ProductNewsDlg, wxDialog);

wxBEGIN_EVENT_TABLE(ProductNewsDlg, wxDialog)
    EVT_CLOSE(ProductNewsDlg::OnClose)
    EVT_BUTTON(kCloseButton, ProductNewsDlg::OnCloseButton)
    EVT_COMMAND(wxID_ANY, wxEVT_NEWS_LINK, ProductNewsDlg::OnNewsLink)
wxEND_EVENT_TABLE()

ProductNewsDlg::ProductNewsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    htmlView = new NewsHtmlWindow(this);
    // Placeholder until SetPage() replaces it with the downloaded page.
    htmlView->SetPage("<html><body>Loading product news, please wait...</body></html>");
    column->Add(htmlView, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    column->AddSpacer(6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    statusText = new wxStaticText(this, wxID_ANY, "");
    row->Add(statusText, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    row->Add(new wxButton(this, kCloseButton, TranslatedText("Close")), 0, wxRIGHT, 10);
    column->Add(row, 0, wxEXPAND | wxBOTTOM, 10);
    SetSizer(column);
    Layout();
}

void ProductNewsDlg::SetPage(const std::string& html) {
    htmlView->SetPage(FromBytes(html));
}

void ProductNewsDlg::SetStatusText(const wxString& text) {
    statusText->SetLabelText(text);
}

// While modal, Skip() leaves the close to wxDialog's default; otherwise the window is only hidden,
// so the downloader's pointer to it stays valid and the next news reuses it.
void ProductNewsDlg::OnClose(wxCloseEvent& event) {
    if (IsModal()) {
        event.Skip();
        return;
    }
    Hide();
}

// Ends a modal run with wxID_CLOSE; a modeless window is hidden, as by the close box.
void ProductNewsDlg::OnCloseButton(wxCommandEvent&) {
    if (IsModal()) {
        EndModal(wxID_CLOSE);
        return;
    }
    Hide();
}

// Links that WebLinkToOpen refuses are dropped without a word.
void ProductNewsDlg::OnNewsLink(wxCommandEvent& event) {
    const std::optional<std::string> address =
        product_news_dlg_internal::WebLinkToOpen(event.GetString().utf8_string());
    if (!address) {
        return;
    }
    wxLogNull quiet;  // a browser that cannot be started is not the news window's business
    wxLaunchDefaultBrowser(FromBytes(*address));
}
