// ImportExportDialog: where an import comes from or an export goes to, and the run it starts.
#include "ui/import_export_dialog.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "bookmarks/favorites_folder.h"
#include "ui/display_text.h"

namespace {

// Identifiers of the three source buttons, which the event table below routes to their handlers.
constexpr int kFavoritesButton = 0;
constexpr int kBookmarksFileButton = 1;
constexpr int kXmlButton = 2;
constexpr int kGap = 10;

}  // namespace

wxBEGIN_EVENT_TABLE(ImportExportDialog, wxDialog)
    EVT_BUTTON(kFavoritesButton, ImportExportDialog::OnBrowseFavorites)
    EVT_BUTTON(kBookmarksFileButton, ImportExportDialog::OnBrowseBookmarksFile)
    EVT_BUTTON(kXmlButton, ImportExportDialog::OnBrowseXml)
wxEND_EVENT_TABLE()

ImportExportDialog::ImportExportDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(300, 200), wxDEFAULT_DIALOG_STYLE,
               "Browse for Bookmarks") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(kGap);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    textRow->AddSpacer(kGap);
    textRow->Add(new wxStaticText(this, wxID_ANY, "Select Bookmarks from:"), 1,
                 wxALIGN_CENTER_VERTICAL);
    textRow->AddSpacer(kGap);
    column->Add(textRow, 0);
    column->AddSpacer(kGap);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddSpacer(kGap);
    // One button per kind of source, equally wide, with a gap after each.
    for (auto [id, label] : {std::pair{kFavoritesButton, "Favorites Folder"},
                             std::pair{kBookmarksFileButton, "bookmarks.html"},
                             std::pair{kXmlButton, "Corvonest XML"}}) {
        buttonRow->Add(new wxButton(this, id, label), 1, wxEXPAND | wxALL, 0);
        buttonRow->AddSpacer(kGap);
    }
    column->Add(buttonRow, 1, wxEXPAND);
    column->AddSpacer(kGap);
    // Fitting sizes the dialog to its content, overriding the 300 by 200 given to the base class.
    SetSizerAndFit(column);
}

// Every source button ends the dialog, so at most one of these flags is set; when neither file
// flag is, the result is the Favorites folder's kind.
BrowserType ImportExportDialog::Kind() const {
    if (bookmarksFileChosen) {
        return BrowserType::Mozilla;
    }
    return xmlChosen ? BrowserType::BooksetFile : BrowserType::InternetExplorer;
}

void ImportExportDialog::OnBrowseFavorites(wxCommandEvent&) {
    // A source must exist; a target may be a folder made in the chooser, which can do that.
    wxDirDialog chooser(this, "Select a Directory", FromPath(FavoritesFolderPath()),
                        wxDD_DEFAULT_STYLE | (exportMode ? 0 : wxDD_DIR_MUST_EXIST),
                        wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
    // Cancelling the folder chooser cancels the whole dialog, not only the chooser.
    if (chooser.ShowModal() != wxID_OK) {
        EndModal(wxID_CANCEL);
        return;
    }
    path = PathBytes(chooser.GetPath());
    favoritesChosen = true;
    EndModal(wxID_OK);
}

void ImportExportDialog::OnBrowseBookmarksFile(wxCommandEvent&) {
    BrowseFile("Browse Bookmarks File", "Bookmarks file (*.html)|*.html|All files (*.*)|*.*",
               bookmarksFileChosen);
}

void ImportExportDialog::OnBrowseXml(wxCommandEvent&) {
    BrowseFile("Browse Corvonest XML File", "Corvonest XML (*.xml)|*.xml|All files (*.*)|*.*",
               xmlChosen);
}

void ImportExportDialog::BrowseFile(const wxString& message, const wxString& wildcard,
                                    bool& chosen) {
    // An export replaces the file whole, so the chooser asks before it names an existing one.
    const long style = exportMode ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
    // The chooser starts from the path held so far.
    wxFileDialog chooser(this, message, FromPath(path), "", wildcard, style);
    const int answer = chooser.ShowModal();
    if (answer == wxID_OK) {
        path = PathBytes(chooser.GetPath());
        chosen = true;
    }
    // The dialog closes either way, so a single press on a source button settles it.
    EndModal(answer == wxID_OK ? wxID_OK : wxID_CANCEL);
}

bool ImportOrExport(wxWindow* parent, bool exportMode,
                    const std::function<bool(BrowserType kind, const std::string& path)>& start) {
    ImportExportDialog dialog(parent, exportMode ? "Export Bookmarks" : "Browse for Bookmarks");
    // The mode must be set before ShowModal(), because the handlers read it when they open their
    // choosers.
    dialog.SetExportMode(exportMode);
    // `start` is called only after OK; a cancelled dialog returns false without calling it, and an
    // accepted one returns what `start` returns.
    return dialog.ShowModal() == wxID_OK && start(dialog.Kind(), dialog.Path());
}
