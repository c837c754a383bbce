// BrowserWizard: the add-browser wizard, the toolkit's wizard with five BrowserWizardPage pages.
#include "ui/browser_wizard.h"

#include <utility>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ui/browser_wizard_page.h"
#include "ui/display_text.h"

BrowserWizard::BrowserWizard(wxWindow* owner, bool withWelcome, const BrowserList& browsers,
                             const wxBitmap& picture, BrowserFinder find)
    : wxWizard(owner, wxID_ANY, "Add Browser", picture, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      browsers(browsers),
      find(std::move(find)) {
    for (int number = withWelcome ? 1 : 2; number <= 5; ++number) {
        pages[number - 1] = new BrowserWizardPage(this, number);
        if (number > 2 || (number == 2 && withWelcome)) {
            wxWizardPageSimple::Chain(pages[number - 2], pages[number - 1]);
        }
    }
    // Every page goes into the page area: the area counts as shown only while one of its pages
    // is, and a later layout (a text that grows) would otherwise fold it away.
    for (BrowserWizardPage* page : pages) {
        if (page != nullptr) {
            GetPageAreaSizer()->Add(page);
        }
    }
}

bool BrowserWizard::Run(NewBrowser& result) {
    BrowserWizardPage* first = pages[0] != nullptr ? pages[0] : pages[1];
    if (!RunWizard(first)) {
        return false;
    }
    result.type = pages[1]->Type();
    result.appPath = pages[1]->AppPath();
    result.bookPath = PathBytes(pages[2]->PathField()->GetValue());
    result.name = pages[3]->NameField()->GetValue().utf8_string();
    result.discard = pages[4]->DiscardBox()->GetValue();
    return true;
}
