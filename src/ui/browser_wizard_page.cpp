// BrowserWizardPage: one of the five pages of the add-browser wizard.
#include "ui/browser_wizard_page.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/browser_type_table.h"
#include "app/new_browser.h"
#include "bookmarks/favorites_folder.h"
#include "platform/file_system.h"
#include "ui/browser_wizard.h"
#include "ui/display_text.h"

namespace {

// The control identifiers start above wxID_HIGHEST so they cannot clash with the toolkit's own
// identifiers; the event table below routes the Browse button, profile list and path field by
// these numbers.
constexpr int kBrowseButton = wxID_HIGHEST + 1;
constexpr int kProfileList = wxID_HIGHEST + 2;
constexpr int kPathField = wxID_HIGHEST + 3;
// The radio buttons carry their kind's number in their identifier.
constexpr int kTypeButtonBase = wxID_HIGHEST + 100;

// Pixel border used around every control on the pages.
constexpr int kBorder = 5;

// The file chooser's filter for the bookmarks of `type`.
wxString BookmarksFileFilter(BrowserType type) {
    // Each filter is "description|pattern" pairs for the toolkit's file chooser; Chromium's
    // pattern is the exact file name Bookmarks rather than a wildcard, and every filter ends with
    // an all-files choice.
    switch (type) {
        case BrowserType::Chromium:
            return "Bookmarks file (Bookmarks)|Bookmarks|All files (*.*)|*.*";
        case BrowserType::FirefoxPlaces:
            return "Firefox database (places.sqlite)|places.sqlite|All files (*.*)|*.*";
        default:
            return "Bookmarks file (*.html)|*.html|All files (*.*)|*.*";
    }
}

// The kinds for which page 3 shows its profile list; for all other kinds the list is hidden.
bool HasProfileList(BrowserType type) {
    return type == BrowserType::Chromium || type == BrowserType::FirefoxPlaces;
}

}  // namespace

// The wizard sends its page-changing and page-changed events to the page concerned, so each page
// instance handles only its own; every radio button goes to OnTypeChosen whatever its identifier.
wxBEGIN_EVENT_TABLE(BrowserWizardPage, wxWizardPageSimple)
    EVT_WIZARD_PAGE_CHANGING(wxID_ANY, BrowserWizardPage::OnPageChanging)
    EVT_WIZARD_PAGE_CHANGED(wxID_ANY, BrowserWizardPage::OnPageChanged)
    EVT_RADIOBUTTON(wxID_ANY, BrowserWizardPage::OnTypeChosen)
    EVT_BUTTON(kBrowseButton, BrowserWizardPage::OnBrowse)
    EVT_LIST_ITEM_SELECTED(kProfileList, BrowserWizardPage::OnProfileChosen)
    EVT_TEXT(kPathField, BrowserWizardPage::OnPathTyped)
wxEND_EVENT_TABLE()

BrowserWizardPage::BrowserWizardPage(BrowserWizard* wizard, int pageNumber)
    : wxWizardPageSimple(wizard), pageNumber(pageNumber) {
    // Each page number builds its own controls, so only the pointers of that page's controls are
    // set; the rest stay null.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    switch (pageNumber) {
        case 1:
            AddHeading(sizer, TranslatedText("Welcome"),
                       TranslatedText("Welcome to the Corvonest Wizard.  The Corvonest\r\n") +
                           TranslatedText("wizard will allow you to add Browser's bookmarks\r\n") +
                           TranslatedText("to Corvonest."));
            sizer->Add(
                new wxStaticText(this, wxID_ANY, TranslatedText("Please click Next to continue.")),
                0, wxALL, kBorder);
            break;
        case 2:
            BuildTypePage(sizer);
            break;
        case 3:
            BuildLocationPage(sizer);
            break;
        case 4:
            BuildNamePage(sizer);
            break;
        default:
            BuildFinishPage(sizer);
            break;
    }
    // Fitting happens while the profile list is still shown, so the page's best size includes the
    // list.
    SetSizerAndFit(sizer);
    if (profileList != nullptr) {
        // Room for the list whichever kind comes: the wizard takes the size of its largest page.
        SetMinSize(GetBestSize());
        profileList->Hide();
    }
}

// Bold title, then description, then a spacer; every page except Welcome opens with this block.
void BrowserWizardPage::AddHeading(wxSizer* sizer, const wxString& title,
                                   const wxString& description) {
    auto* heading = new wxStaticText(this, wxID_ANY, title);
    heading->SetFont(GetFont().Bold());
    sizer->Add(heading, 0, wxALL, kBorder);
    sizer->Add(new wxStaticText(this, wxID_ANY, description), 0, wxALL, kBorder);
    sizer->AddSpacer(kBorder);
}

// The kind's number is recovered in OnTypeChosen by subtracting kTypeButtonBase from the clicked
// button's identifier.
void BrowserWizardPage::BuildTypePage(wxSizer* sizer) {
    AddHeading(sizer, TranslatedText("Select Browser Type"),
               TranslatedText("Please select the type of browser you wish to add."));
    // A hidden, selected first button: the page starts with no kind chosen.
    auto* dummy = new wxRadioButton(this, kTypeButtonBase, "Dummy", wxDefaultPosition, wxSize(0, 0),
                                    wxRB_GROUP);
    dummy->SetValue(true);
    dummy->Hide();
    sizer->Add(dummy);
    // Kinds with an empty wizard label get no button; a kind whose button is disabled is shown but
    // cannot be picked.
    for (const BrowserTypeInfo& info : BrowserTypes()) {
        if (*info.wizardLabel == '\0') {
            continue;
        }
        auto* button = new wxRadioButton(this, kTypeButtonBase + BrowserTypeNumber(info.type),
                                         TranslatedText(info.wizardLabel));
        button->Enable(IsHandledKind(info.type));  // Opera is offered, never chosen
        sizer->Add(button, 0, wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    }
}

// Only this page creates pathField and profileList, which is how the constructor and Run find page
// 3.
void BrowserWizardPage::BuildLocationPage(wxSizer* sizer) {
    AddHeading(sizer, TranslatedText("Specify Bookmarks Location"),
               TranslatedText("Please select the Browser's Bookmarks location."));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, TranslatedText("Bookmarks path:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    pathField = new wxTextCtrl(this, kPathField);
    // About 36 characters wide at least; the field also stretches with the row.
    pathField->SetMinSize(wxSize(pathField->GetCharWidth() * 36, -1));
    row->Add(pathField, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    row->Add(new wxButton(this, kBrowseButton, TranslatedText("Browse")), 0,
             wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, kBorder);
    // Single-selection report list; its rows are kept in step with `profiles` by ShowProfiles, and
    // SelectProfileOfPath indexes `profiles` by row number.
    profileList = new wxListCtrl(this, kProfileList, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
    const int charWidth = profileList->GetCharWidth();
    profileList->AppendColumn(TranslatedText("Browser"), wxLIST_FORMAT_LEFT, charWidth * 16);
    profileList->AppendColumn(TranslatedText("Profile"), wxLIST_FORMAT_LEFT, charWidth * 14);
    profileList->AppendColumn(TranslatedText("Location"), wxLIST_FORMAT_LEFT, charWidth * 60);
    // At least nine text lines tall.
    profileList->SetMinSize(wxSize(-1, profileList->GetCharHeight() * 9));
    sizer->Add(profileList, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    // Sized once for the longest help text: the texts arrive while the wizard is shown.
    wxSize largest;
    // Each probe is a temporary child measured with one kind's help text; `largest` ends as the
    // widest and tallest of the five, e.g. 300x40 and 260x60 give 300x60.
    for (BrowserType type :
         {BrowserType::InternetExplorer, BrowserType::Firefox, BrowserType::Mozilla,
          BrowserType::Chromium, BrowserType::FirefoxPlaces}) {
        wxStaticText probe(this, wxID_ANY, "");
        probe.SetLabelText(FromBytes(BookmarksLocationHelp(type)));
        largest.IncTo(probe.GetBestSize());
    }
    // wxST_NO_AUTORESIZE keeps the precomputed size when OnPageChanged later sets a shorter or
    // longer help text.
    infoText = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, largest, wxST_NO_AUTORESIZE);
    sizer->Add(infoText, 1, wxEXPAND | wxALL, kBorder);
}

void BrowserWizardPage::BuildNamePage(wxSizer* sizer) {
    AddHeading(sizer, TranslatedText("Name your Browser's Bookmarks"),
               TranslatedText("Please give this Browser's bookmarks a unique name."));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, TranslatedText("Browser's bookmarks name:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    nameField = new wxTextCtrl(this, wxID_ANY);
    row->Add(nameField, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, kBorder);
    // Created empty; nothing in this file sets a label on the name page's infoText.
    infoText = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(infoText, 1, wxEXPAND | wxALL, kBorder);
}

// The summary text is filled in OnPageChanged when the page is entered moving forward.
void BrowserWizardPage::BuildFinishPage(wxSizer* sizer) {
    AddHeading(sizer, TranslatedText("Finished"),
               TranslatedText("Please review the information below.\r\n") +
                   TranslatedText("Click Finish if the information below is correct."));
    infoText =
        new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    // Four lines of summary, whatever the font.
    infoText->SetMinSize(wxSize(-1, std::max(50, infoText->GetCharHeight() * 4 + 4)));
    sizer->Add(infoText, 0, wxEXPAND | wxALL, kBorder);
    discardBox =
        new wxCheckBox(this, wxID_ANY, TranslatedText("DO NOT IMPORT BROWSER'S BOOKMARKS"));
    sizer->Add(discardBox, 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(
        new wxStaticText(this, wxID_ANY,
                         TranslatedText("(Check this option if the bookmarks may be discarded)")),
        0, wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
}

// The pages are created with the wizard as parent, so the parent is always the BrowserWizard.
BrowserWizard* BrowserWizardPage::Wizard() const {
    return static_cast<BrowserWizard*>(GetParent());
}

// Follows the chain built by the wizard; null for the first page, which is page 2 when there is no
// Welcome page.
BrowserWizardPage* BrowserWizardPage::Previous() const {
    return static_cast<BrowserWizardPage*>(GetPrev());
}

void BrowserWizardPage::OnTypeChosen(wxCommandEvent& event) {
    // Only page 2 has radio buttons, so only its browserType changes here; selecting the hidden
    // dummy never fires this, leaving the type at None.
    browserType = BrowserTypeFromNumber(event.GetId() - kTypeButtonBase);
}

void BrowserWizardPage::OnPageChanging(wxWizardEvent& event) {
    // Only forward moves are checked; a vetoed change keeps the user on this page.
    if (event.GetDirection() && !CheckForward()) {
        event.Veto();
    }
}

bool BrowserWizardPage::CheckForward() {
    const BrowserList& browsers = Wizard()->Browsers();
    switch (pageNumber) {
        case 2: {
            // Lets the user pick one of several program paths; Cancel or no selection gives
            // nullopt, otherwise the chosen entry of `programs` at the same index.
            const auto choose =
                [this](const std::vector<std::string>& programs) -> std::optional<std::string> {
                wxArrayString choices;
                for (const std::string& program : programs) {
                    choices.Add(FromPath(program));
                }
                wxSingleChoiceDialog list(this, FromBytes(ProgramChoiceMessage()),
                                          TranslatedText("Corvonest"), choices, nullptr,
                                          wxCHOICEDLG_STYLE & ~wxCENTRE);
                list.SetSize(350, 250);
                if (list.ShowModal() != wxID_OK || list.GetSelection() < 0) {
                    return std::nullopt;
                }
                return programs[static_cast<size_t>(list.GetSelection())];
            };
            // appPath is this page's member; Run reads it back from page 2 after Finish.
            return Refuse(CheckBrowserType(browserType, Wizard()->Finder(), choose, appPath));
        }
        case 3: {
            // `path` is a local the check may alter; only when it passes is that form written
            // back, so pages 5 and Run see what was checked.
            std::string path = PathBytes(pathField->GetValue());
            const CheckResult result = CheckBookmarksLocation(browserType, path, browsers);
            if (result.passed) {
                pathField->ChangeValue(FromPath(path));
            }
            return Refuse(result);
        }
        case 4:
            return Refuse(CheckBrowserName(nameField->GetValue().utf8_string(), browsers));
        case 5:
            // An unchecked discard box passes at once; a checked one passes only if the user
            // answers Yes to the question.
            return !discardBox->GetValue() ||
                   wxMessageBox(FromBytes(DiscardQuestion()), "CORVONEST",
                                wxYES_NO | wxICON_QUESTION, this) == wxYES;
        default:
            return true;
    }
}

bool BrowserWizardPage::Refuse(const CheckResult& result) {
    // A failed check with an empty message refuses silently.
    if (!result.passed && !result.message.empty()) {
        wxMessageBox(FromBytes(result.message), TranslatedText("Corvonest"), wxOK | wxICON_WARNING,
                     this);
    }
    return result.passed;
}

void BrowserWizardPage::OnPageChanged(wxWizardEvent& event) {
    // Fields are prepared only when a page is reached moving forward; going back leaves them as
    // they were.
    if (!event.GetDirection()) {
        return;
    }
    switch (pageNumber) {
        case 3: {
            // Page 3 copies the kind from page 2 on every forward entry, so a changed kind is seen
            // on return; page 4 and Run then read the kind from here.
            browserType = Previous()->Type();
            const std::string help = BookmarksLocationHelp(browserType);
            // An empty help text leaves the previous label in place.
            if (!help.empty()) {
                infoText->SetLabelText(FromBytes(help));
            }
            // Only an empty field is prefilled, so a typed path survives going back and forward;
            // ChangeValue does not raise a text event, so OnPathTyped does not run for it.
            if (pathField->IsEmpty() && browserType == BrowserType::InternetExplorer) {
                pathField->ChangeValue(FromPath(FavoritesFolderPath()));
            }
            ShowProfiles(browserType);
            break;
        }
        case 4:
            // The name is reset to the kind's display name on every forward entry, replacing any
            // name typed earlier.
            nameField->ChangeValue(FromBytes(BrowserTypeDisplayName(Previous()->Type())));
            break;
        case 5: {
            const BrowserWizardPage* namePage = Previous();
            const BrowserWizardPage* locationPage = namePage->Previous();
            // Page 5 reads the name from page 4 and the kind and path from page 3.
            infoText->SetLabelText(FromBytes(NewBrowserSummary(
                namePage->NameField()->GetValue().utf8_string(), locationPage->Type(),
                PathBytes(locationPage->PathField()->GetValue()))));
            break;
        }
        default:
            break;
    }
}

void BrowserWizardPage::OnBrowse(wxCommandEvent&) {
    const wxString current = pathField->GetValue();
    // Internet Explorer bookmarks are a folder, so a folder chooser is used and the profile list
    // is not consulted.
    if (browserType == BrowserType::InternetExplorer) {
        wxDirDialog chooser(this, "Select a Directory", current);
        if (chooser.ShowModal() == wxID_OK) {
            pathField->ChangeValue(chooser.GetPath());
        }
        return;
    }
    // The chooser opens folders, not files; the bookmarks live in hidden profile folders. A
    // Chromium profile may not have its Bookmarks file yet.
    const std::string typed = PathBytes(current);
    const std::string folder = FolderOf(typed);
    // If the typed text is not an existing folder but its parent is, for example a file path
    // inside a profile, the chooser starts in that parent; otherwise it starts from the typed
    // text.
    const wxString start =
        !FolderExists(typed) && FolderExists(folder) ? FromPath(folder) : current;
    wxFileDialog chooser(this, TranslatedText("Browse Bookmarks File"), start, "",
                         BookmarksFileFilter(browserType), wxFD_OPEN | wxFD_SHOW_HIDDEN);
    if (chooser.ShowModal() == wxID_OK) {
        pathField->ChangeValue(chooser.GetPath());
        // ChangeValue raises no text event, so the matching profile row is selected here.
        SelectProfileOfPath();
    }
}

void BrowserWizardPage::ShowProfiles(BrowserType type) {
    // Rows and `profiles` are rebuilt together so row N always describes profiles[N].
    profileList->DeleteAllItems();
    profiles = FindBrowserProfiles(type);
    for (const BrowserProfile& profile : profiles) {
        const long row =
            profileList->InsertItem(profileList->GetItemCount(), FromBytes(profile.browser));
        profileList->SetItem(row, 1, FromBytes(profile.profile));
        profileList->SetItem(row, 2, FromPath(profile.bookPath));
    }
    // Layout reflows the page after the list is shown or hidden.
    profileList->Show(HasProfileList(type));
    Layout();
    // The path is prefilled from the first profile found only when the field is empty.
    if (pathField->IsEmpty() && !profiles.empty()) {
        // Firefox's default profile, or the first profile of the first Chromium browser found.
        pathField->ChangeValue(FromPath(profiles.front().bookPath));
    }
    SelectProfileOfPath();
}

void BrowserWizardPage::SelectProfileOfPath() {
    const std::string path = PathBytes(pathField->GetValue());
    // Every row is either selected and focused or cleared, by exact byte comparison of its
    // location with the field's path; with no match no row stays selected.
    for (long row = 0; row < profileList->GetItemCount(); ++row) {
        const bool chosen = profiles[static_cast<size_t>(row)].bookPath == path;
        profileList->SetItemState(row, chosen ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        if (chosen) {
            profileList->EnsureVisible(row);
        }
    }
}

void BrowserWizardPage::OnProfileChosen(wxListEvent& event) {
    const long row = event.GetIndex();
    // The row is checked against `profiles` before indexing; ChangeValue avoids a text event and
    // so a second selection pass.
    if (row >= 0 && static_cast<size_t>(row) < profiles.size()) {
        pathField->ChangeValue(FromPath(profiles[static_cast<size_t>(row)].bookPath));
    }
}

// Typing keeps the list's selection in step with the field.
void BrowserWizardPage::OnPathTyped(wxCommandEvent&) {
    SelectProfileOfPath();
}
