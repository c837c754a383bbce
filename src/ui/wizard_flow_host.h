// WizardFlowHost: the browser flows shown with the add-browser wizard and message boxes.
#pragma once

#include <wx/bitmap.h>

#include "app/browser_flow.h"

class wxListBox;
class wxWindow;

// The flows' questions and messages as message boxes owned by `owner` (the configuration
// frame), the wizard as a BrowserWizard, and the browser list shown in `list`. GUI thread only;
// the windows are the owner's and outlive the host.
class WizardFlowHost : public BrowserFlowHost {
public:
    WizardFlowHost(wxWindow* owner, wxListBox* list, const wxBitmap& wizardPicture,
                   BrowserFinder find);

    bool RunWizard(bool first, const BrowserList& browsers, NewBrowser& result) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    void ShowError(const std::string& text) override;
    void BrowserAdded(const BrowserEntry& entry) override;
    void BrowserRemoved(size_t index) override;

private:
    wxWindow* owner;
    wxListBox* list;
    wxBitmap wizardPicture;
    BrowserFinder find;
};
