// BrowserWizard: the add-browser wizard, the toolkit's wizard with five BrowserWizardPage pages.
#pragma once

#include <wx/wizard.h>

#include "app/browser_entry.h"
#include "app/new_browser.h"

class BrowserWizardPage;

// Collects one browser to register and checks every answer on the way; writes nothing. Shown
// modally on the GUI thread; `browsers` is the owner's and does not change meanwhile.
class BrowserWizard : public wxWizard {
public:
    // `owner` the configuration frame; the Welcome page comes first only `withWelcome`.
    // `picture` is shown on the left of every page.
    BrowserWizard(wxWindow* owner, bool withWelcome, const BrowserList& browsers,
                  const wxBitmap& picture, BrowserFinder find);

    // Runs the wizard modally: true, with `result` filled, when the user clicked Finish and
    // every check passed; false on Cancel or the close box.
    bool Run(NewBrowser& result);

    const BrowserList& Browsers() const { return browsers; }
    const BrowserFinder& Finder() const { return find; }
    // Page `number` (1 to 5); null for the Welcome page of a wizard without it.
    BrowserWizardPage* Page(int number) const { return pages[number - 1]; }

private:
    const BrowserList& browsers;
    BrowserFinder find;
    BrowserWizardPage* pages[5] = {};  // owned by the wizard window
};
