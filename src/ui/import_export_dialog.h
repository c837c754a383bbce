// ImportExportDialog: where an import comes from or an export goes to, and the run it starts.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "bookmarks/browser_type.h"

// A small modal dialog with three buttons, one per format; each opens the toolkit's chooser for
// it (for a source, or in export mode for a target), and confirming the chooser confirms the
// dialog; a cancelled chooser or the close box cancels it. It reads and writes nothing itself.
// GUI thread only.
class ImportExportDialog : public wxDialog {
public:
    ImportExportDialog(wxWindow* parent, const wxString& title);

    // Choosers ask for a target instead of a source; set before the dialog is shown.
    void SetExportMode(bool on) { exportMode = on; }

    // After the dialog ended with wxID_OK: the kind chosen (Mozilla for a bookmarks.html,
    // BooksetFile for a Corvonest XML file, InternetExplorer for a Favorites folder, also when
    // nothing else was chosen) and its path.
    BrowserType Kind() const;
    const std::string& Path() const { return path; }

private:
    void OnBrowseFavorites(wxCommandEvent& event);
    void OnBrowseBookmarksFile(wxCommandEvent& event);
    void OnBrowseXml(wxCommandEvent& event);
    // The file chooser of one format; ends the dialog with its answer.
    void BrowseFile(const wxString& message, const wxString& wildcard, bool& chosen);

    std::string path;
    bool exportMode = false;
    bool bookmarksFileChosen = false;
    bool favoritesChosen = false;
    bool xmlChosen = false;

    wxDECLARE_EVENT_TABLE();
};

// The configuration frame's Import button (`exportMode` false) or Export button: the dialog
// owned by `parent`, then, when it was confirmed, `start` with the chosen kind and path (which
// starts the import or export run). True when `start` was called and returned true.
bool ImportOrExport(wxWindow* parent, bool exportMode,
                    const std::function<bool(BrowserType kind, const std::string& path)>& start);
