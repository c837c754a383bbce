// WizardFlowHost: the browser flows shown with the add-browser wizard and message boxes.
#include "ui/wizard_flow_host.h"

#include <utility>

#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "ui/browser_wizard.h"
#include "ui/display_text.h"

// Both windows belong to the frame and are only pointed to; the finder is moved in and handed to
// every wizard this host runs.
WizardFlowHost::WizardFlowHost(wxWindow* owner, wxListBox* list, const wxBitmap& wizardPicture,
                               BrowserFinder find)
    : owner(owner), list(list), wizardPicture(wizardPicture), find(std::move(find)) {}

// The wizard is made with the frame as parent, and Run fills `result` and reports whether the user
// finished. The window is destroyed right after, however it ended, so each call starts a fresh
// wizard.
bool WizardFlowHost::RunWizard(bool first, const BrowserList& browsers, NewBrowser& result) {
    BrowserWizard* wizard = new BrowserWizard(owner, first, browsers, wizardPicture, find);
    const bool finished = wizard->Run(result);
    wizard->Destroy();
    return finished;
}

// Only the Yes button gives true; any other answer counts as No.
bool WizardFlowHost::AskYesNo(const std::string& question, const std::string& caption) {
    return wxMessageBox(FromBytes(question), FromBytes(caption), wxYES_NO | wxICON_QUESTION,
                        owner) == wxYES;
}

void WizardFlowHost::ShowError(const std::string& text) {
    wxMessageBox(FromBytes(text), TranslatedText("Corvonest"), wxOK | wxICON_ERROR, owner);
}

// With no list to show, the flow goes on and nothing is displayed.
void WizardFlowHost::BrowserAdded(const BrowserEntry& entry) {
    if (list != nullptr) {
        list->Append(FromBytes(entry.Name));
    }
}

// An index past the shown rows is ignored, so the list never loses a row it does not have.
void WizardFlowHost::BrowserRemoved(size_t index) {
    if (list != nullptr && index < list->GetCount()) {
        list->Delete(static_cast<unsigned int>(index));
    }
}
