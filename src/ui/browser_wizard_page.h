// BrowserWizardPage: one of the five pages of the add-browser wizard.
#pragma once

#include <string>

#include <wx/wizard.h>

#include "app/browser_type.h"

class BrowserWizard;
struct CheckResult;
class wxCheckBox;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

// The pages share one class; `pageNumber` says which one it is: 1 Welcome, 2 the kind, 3 the
// bookmark location, 4 the name, 5 the summary and the discard box. Each checks its answers when
// the user moves forward and refuses with a message box (owned by the page) when one is wrong;
// moving back is never refused. Owned by the wizard.
class BrowserWizardPage : public wxWizardPageSimple {
public:
    BrowserWizardPage(BrowserWizard* wizard, int pageNumber);

    int PageNumber() const { return pageNumber; }
    BrowserType Type() const { return browserType; }
    const std::string& AppPath() const { return appPath; }
    // The controls of the pages that have them; null on the others.
    wxTextCtrl* PathField() const { return pathField; }
    wxTextCtrl* NameField() const { return nameField; }
    wxStaticText* InfoText() const { return infoText; }
    wxCheckBox* DiscardBox() const { return discardBox; }

private:
    void AddHeading(wxSizer* sizer, const wxString& title, const wxString& description);
    void BuildTypePage(wxSizer* sizer);
    void BuildLocationPage(wxSizer* sizer);
    void BuildNamePage(wxSizer* sizer);
    void BuildFinishPage(wxSizer* sizer);

    void OnPageChanging(wxWizardEvent& event);
    void OnPageChanged(wxWizardEvent& event);
    void OnTypeChosen(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    // Shows a refused check's message, if it has one; whether the check passed.
    bool Refuse(const CheckResult& result);
    bool CheckForward();
    BrowserWizardPage* Previous() const;
    BrowserWizard* Wizard() const;

    int pageNumber;
    BrowserType browserType = BrowserType::None;
    std::string appPath;
    wxTextCtrl* pathField = nullptr;
    wxTextCtrl* nameField = nullptr;
    wxStaticText* infoText = nullptr;
    wxCheckBox* discardBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
