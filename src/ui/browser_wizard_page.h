// BrowserWizardPage: one of the five pages of the add-browser wizard.
#pragma once

#include <string>
#include <vector>

#include <wx/wizard.h>

#include "app/new_browser.h"
#include "bookmarks/browser_type.h"

class BrowserWizard;
class wxCheckBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// The pages share one class; `pageNumber` says which one it is: 1 Welcome, 2 the kind, 3 the
// bookmark location (with the profiles found, for the kinds that have them), 4 the name, 5 the
// summary and the discard box. Each checks its answers when the user moves forward and refuses
// with a message box (owned by the page) when one is wrong; moving back is never refused. Owned
// by the wizard.
class BrowserWizardPage : public wxWizardPageSimple {
public:
    BrowserWizardPage(BrowserWizard* wizard, int pageNumber);

    int PageNumber() const { return pageNumber; }
    BrowserType Type() const { return browserType; }
    const std::string& AppPath() const { return appPath; }
    // The controls of the pages that have them; null on the others.
    wxTextCtrl* PathField() const { return pathField; }
    // Page 3: the profiles found of the chosen kind, shown only for Chromium and Firefox places.
    wxListCtrl* ProfileList() const { return profileList; }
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
    void OnProfileChosen(wxListEvent& event);
    void OnPathTyped(wxCommandEvent& event);

    // Page 3: lists the profiles of `type` (and shows the list) or hides the list.
    void ShowProfiles(BrowserType type);
    // Selects the listed profile whose location the path field holds, or none.
    void SelectProfileOfPath();

    // Shows a refused check's message, if it has one; whether the check passed.
    bool Refuse(const CheckResult& result);
    bool CheckForward();
    BrowserWizardPage* Previous() const;
    BrowserWizard* Wizard() const;

    int pageNumber;
    BrowserType browserType = BrowserType::None;
    std::string appPath;
    wxTextCtrl* pathField = nullptr;
    wxListCtrl* profileList = nullptr;
    std::vector<BrowserProfile> profiles;  // the rows of profileList
    wxTextCtrl* nameField = nullptr;
    wxStaticText* infoText = nullptr;
    wxCheckBox* discardBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
