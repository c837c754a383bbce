// wxPleaseWaitDlg: the HTTP kit's box that asks the user to wait, with an optional Cancel.
#pragma once

#include <memory>

#include <wx/dialog.h>

class wxStaticText;
class wxWindowDisabler;

// Shown at once on construction; while it is shown every other window of the program is
// disabled, as a modal box would have it, but the program's events go on. Cancel (or the close
// box) only notes the wish; the owner asks Update() and ends the box with Finish(). GUI thread.
class wxPleaseWaitDlg : public wxDialog {
public:
    wxPleaseWaitDlg(wxWindow* parent, const wxString& title, const wxString& message,
                    bool canCancel);
    ~wxPleaseWaitDlg() override;

    // Whether Cancel was pressed.
    bool Update() const { return cancelled; }
    void SetMessage(const wxString& text);
    // Hides the box and enables the other windows again.
    void Finish();

private:
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxStaticText* message = nullptr;
    std::unique_ptr<wxWindowDisabler> disabler;
    bool cancelled = false;

    wxDECLARE_EVENT_TABLE();
};
