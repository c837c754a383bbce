// wxPleaseWaitDlg: the HTTP kit's box that asks the user to wait, with an optional Cancel.
#include "ui/wx_please_wait_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(wxPleaseWaitDlg, wxDialog)
    EVT_BUTTON(wxID_CANCEL, wxPleaseWaitDlg::OnCancel)
    EVT_CLOSE(wxPleaseWaitDlg::OnClose)
wxEND_EVENT_TABLE()

wxPleaseWaitDlg::wxPleaseWaitDlg(wxWindow* parent, const wxString& title, const wxString& message,
                                 bool canCancel)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    this->message = new wxStaticText(this, wxID_ANY, message);
    column->Add(this->message, 1, wxEXPAND | wxALL, 10);
    if (canCancel) {
        column->Add(new wxButton(this, wxID_CANCEL), 0,
                    wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    column->SetMinSize(200, 60);
    SetSizerAndFit(column);
    CentreOnParent();
    Show();
    disabler = std::make_unique<wxWindowDisabler>(this);
}

wxPleaseWaitDlg::~wxPleaseWaitDlg() = default;

void wxPleaseWaitDlg::SetMessage(const wxString& text) {
    message->SetLabelText(text);
}

void wxPleaseWaitDlg::Finish() {
    disabler.reset();
    Hide();
}

void wxPleaseWaitDlg::OnCancel(wxCommandEvent&) {
    cancelled = true;
}

void wxPleaseWaitDlg::OnClose(wxCloseEvent& event) {
    // The owner ends and destroys the box; closing it only asks for the end, like Cancel.
    cancelled = true;
    if (event.CanVeto()) {
        event.Veto();
    }
}
