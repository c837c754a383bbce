// The six pages of the configuration frame: Welcome, Settings, Book Sets, Browsers, Event Log
// and About.
#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/file_system.h"
#include "ui/command_ids.h"
#include "ui/corvo_config_frame.h"
#include "ui/display_text.h"
#include "ui/embedded_pictures.h"
#include "ui/program_info.h"

namespace {

// Every page is a notebook panel with tab traversal and child clipping.
wxPanel* NewPage(wxNotebook* parent) {
    return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
}

// A page link: bold, blue, red under the mouse; a click only tells the frame.
wxGenericHyperlinkCtrl* NewPageLink(wxWindow* parent, int id, const wxString& label,
                                    bool copyMenu = false) {
    // wxHL_CONTEXTMENU adds the toolkit's copy-link menu only when asked for.
    const long style = wxNO_BORDER | wxHL_ALIGN_LEFT | (copyMenu ? wxHL_CONTEXTMENU : 0);
    // The label also serves as the link's URL.
    auto* link = new wxGenericHyperlinkCtrl(parent, id, label, label, wxDefaultPosition,
                                            wxDefaultSize, style);
    // Normal and visited colours are the same, so a clicked link does not change colour.
    link->SetNormalColour(*wxBLUE);
    link->SetVisitedColour(*wxBLUE);
    link->SetHoverColour(*wxRED);
    link->SetFont(link->GetFont().Bold());
    return link;
}

// A row of `indent` blank pixels followed by `text`.
wxSizer* IndentedText(wxWindow* parent, int indent, const wxString& text) {
    // The spacer width sets the indent in pixels.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(indent);
    row->Add(new wxStaticText(parent, wxID_ANY, text));
    return row;
}

// A page link with its explanation indented below it, then a little room.
void AddExplainedLink(wxSizer* column, wxWindow* page, int id, const wxString& label,
                      const wxString& explanation, bool copyMenu = false) {
    column->Add(NewPageLink(page, id, label, copyMenu), 0, wxLEFT | wxRIGHT | wxTOP, 6);
    // The explanation is indented 55 pixels under its link.
    column->Add(IndentedText(page, 55, explanation), 0, wxLEFT | wxRIGHT | wxTOP, 3);
    column->AddSpacer(4);
}

// A text at least `width` pixels wide.
wxStaticText* NewLabel(wxWindow* parent, const wxString& text, int width) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    // The minimum width is the larger of `width` and the text's own best width, for example 100
    // and 85 give 100.
    label->SetMinSize(wxSize(std::max(width, label->GetBestSize().x), -1));
    return label;
}

// A text in the bold variant of the default font, `enlarged` points bigger.
wxStaticText* NewBoldText(wxWindow* parent, const wxString& text, int enlarged = 0) {
    // The text is set after the bold font so its extent below is measured with that font.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    wxFont font = label->GetFont().Bold();
    font.SetPointSize(font.GetPointSize() + enlarged);
    label->SetFont(font);
    label->SetLabel(text);
    // The toolkit would size it by its longest word and wrap the rest out of sight.
    label->SetMinSize(label->GetTextExtent(text));
    return label;
}

}  // namespace

wxPanel* CorvoConfigFrame::CreateWelcomePage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* greeting = new wxBoxSizer(wxHORIZONTAL);
    // The greeting's second text follows the bold title on the same row.
    greeting->Add(NewBoldText(page, "Welcome to Corvonest"));
    greeting->AddSpacer(6);
    greeting->Add(new wxStaticText(page, wxID_ANY, "The best way to synchronize your bookmarks."));
    column->Add(greeting, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    column->AddSpacer(4);

    // The news link gets the copy menu.
    AddExplainedLink(column, page, kNewsLink, "Corvonest News",
                     "Get the latest news and product updates.", true);

    page->SetSizer(column);
    return page;
}

wxPanel* CorvoConfigFrame::CreateSettingsPage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    // The checkboxes and the spinner are children of the static box, as the toolkit expects for a
    // wxStaticBoxSizer's contents.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Settings");
    wxWindow* in = box->GetStaticBox();

    loadAtStartupBox = new wxCheckBox(in, wxID_ANY, "Load at startup");
    splashBox = new wxCheckBox(in, wxID_ANY, "Show splash screen at startup");
    syncAtStartupBox = new wxCheckBox(in, wxID_ANY, "Synchronize at startup");
    syncAtExitBox = new wxCheckBox(in, wxID_ANY, "Synchronize at exit");
    syncAtExitBox->Disable();
    backupBox = new wxCheckBox(in, wxID_ANY, "Backup on Synchronization");
    missingAsDeletedBox = new wxCheckBox(in, wxID_ANY, "Treat missing links as deleted");
    useProxyBox = new wxCheckBox(in, wxID_ANY, "Use HTTP Proxy Server");
    // Number of backups kept: 1 to 30, starting at 30, wrapping from one end to the other with the
    // arrows.
    keepLastSpin = new wxSpinCtrl(in, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS | wxSP_WRAP, 1, 30, 30, "wxSpinCtrl");

    auto* keepLast = new wxBoxSizer(wxHORIZONTAL);
    keepLast->AddSpacer(22);
    keepLast->Add(new wxStaticText(in, wxID_ANY, "Keep last "), 0, wxALIGN_CENTER_VERTICAL);
    keepLast->Add(keepLastSpin, 0, wxALIGN_CENTER_VERTICAL);
    keepLast->Add(new wxStaticText(in, wxID_ANY, " backups"), 0, wxALIGN_CENTER_VERTICAL);

    // Two columns filled row by row, with the right column growing: each left-hand control is
    // followed by its partner on the right, or by a spacer where the right cell is empty.
    auto* rows = new wxFlexGridSizer(2, wxSize(12, 2));
    rows->AddGrowableCol(1);
    rows->Add(loadAtStartupBox);
    rows->Add(splashBox);
    rows->Add(syncAtStartupBox);
    rows->Add(syncAtExitBox);
    rows->Add(backupBox);
    rows->Add(NewPageLink(in, kRestoreBackupLink, "Restore Backup"));
    rows->Add(keepLast);
    rows->AddStretchSpacer();
    rows->Add(missingAsDeletedBox);
    rows->AddSpacer(0);
    rows->Add(useProxyBox);
    rows->Add(NewPageLink(in, kEditProxyLink, "Edit Proxy Settings"));
    box->Add(rows, 1, wxEXPAND | wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 0, wxEXPAND | wxALL, 6);
    page->SetSizer(column);
    return page;
}

wxPanel* CorvoConfigFrame::CreateBookSetsPage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Active Book Set");
    wxWindow* in = box->GetStaticBox();

    auto* name = new wxBoxSizer(wxHORIZONTAL);
    name->Add(NewLabel(in, "Book Set Name:", 100), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only field showing "Default".
    booksetNameField =
        new wxTextCtrl(in, wxID_ANY, "Default", wxDefaultPosition, wxSize(180, -1), wxTE_READONLY);
    booksetNameField->Disable();
    name->Add(booksetNameField, 0, wxALIGN_CENTER_VERTICAL);
    name->AddSpacer(6);
    auto* edit = new wxButton(in, kEditBooksetButton, "Edit");
    edit->Disable();
    name->Add(edit, 0, wxALIGN_CENTER_VERTICAL);

    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    actions->AddStretchSpacer();
    // The Synchronize button uses the tray's synchronize command identifier, so both run the same
    // handler.
    actions->Add(new wxButton(in, kSynchronizeCommand, "Synchronize"));
    actions->AddSpacer(6);
    actions->Add(new wxButton(in, kImportButton, "Import"));
    actions->AddSpacer(6);
    actions->Add(new wxButton(in, kExportButton, "Export"));
    actions->AddSpacer(4);

    box->Add(name, 0, wxALL, 4);
    box->Add(actions, 0, wxEXPAND | wxALL, 4);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 0, wxEXPAND | wxALL, 6);
    page->SetSizer(column);
    return page;
}

wxPanel* CorvoConfigFrame::CreateBrowsersPage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, wxID_ANY,
                                 "Corvonest will synchronize bookmarks in the browsers listed "
                                 "below.  Each\nbrowser may have multiple instances and are "
                                 "noted below."),
                0, wxLEFT | wxRIGHT | wxTOP, 6);
    column->AddSpacer(4);

    auto* list = new wxBoxSizer(wxHORIZONTAL);
    list->Add(NewLabel(page, "Browsers: ", 55));
    // Single-selection list; RemoveSelectedBrowser takes its selected row.
    browserList =
        new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(250, 80), 0, nullptr, wxLB_SINGLE);
    list->Add(browserList);
    column->Add(list, 0, wxLEFT | wxRIGHT | wxTOP, 3);
    column->AddSpacer(4);

    // Clicks on these links arrive at the frame by kAddBrowserLink and kRemoveBrowserLink.
    AddExplainedLink(column, page, kAddBrowserLink, "Add Browser",
                     "Add a browser to be synchronized by Corvonest");
    AddExplainedLink(column, page, kRemoveBrowserLink, "Remove Browser",
                     "Remove a browser to be synchronized by Corvonest.");

    page->SetSizer(column);
    return page;
}

wxPanel* CorvoConfigFrame::CreateEventLogPage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, wxID_ANY, "Event Log:"), 0, wxLEFT | wxRIGHT | wxTOP, 6);
    column->AddSpacer(4);

    // Multiline read-only log with word wrapping; its small minimum size and proportion 1 let it
    // fill the page and shrink with the window.
    logText = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    logText->SetMinSize(wxSize(20, 20));
    column->Add(logText, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    saveLogBox = new wxCheckBox(page, wxID_ANY, "Save Event Log to file");
    row->Add(saveLogBox, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxButton(page, kViewLogButton, "View Log File"));
    row->AddSpacer(6);
    row->Add(new wxButton(page, kPurgeLogButton, "Purge Log File"));
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    column->AddSpacer(2);

    page->SetSizer(column);
    return page;
}

wxPanel* CorvoConfigFrame::CreateAboutPage(wxNotebook* parent) {
    wxPanel* page = NewPage(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    // The 32-pixel program picture sits left of the title.
    heading->Add(new wxStaticBitmap(page, wxID_ANY, ResourceBitmap("CORVONEST", 32)));
    heading->AddSpacer(8);
    auto* titleColumn = new wxBoxSizer(wxVERTICAL);
    // Title and version text, two points larger than the default bold font.
    titleColumn->Add(NewBoldText(
        page, wxString::Format("%s %s", TranslatedText("Corvonest"), VersionText()), 2));
    titleColumn->AddSpacer(6);
    heading->Add(titleColumn, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 6);

    std::string licence;
    // The licence text is read from license.txt in the program folder and shown read-only.
    ReadWholeFile(ProgramFilePath(profile.ProgramFolder(), "license.txt"), licence);
    // wxTE_RICH2 lifts the plain control's text size limit on Windows, so a long licence fits.
    auto* licenceBox =
        new wxTextCtrl(page, wxID_ANY, FromBytes(licence), wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
    licenceBox->SetMinSize(wxSize(20, 20));
    column->Add(licenceBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    column->AddSpacer(2);

    page->SetSizer(column);
    return page;
}
