// The configuration frame's commands that open the dialogs of the add-browser, remove-browser,
// import/export, proxy and news flows.
#include <wx/hyperlink.h>
#include <wx/listbox.h>

#include "app/browser_flow.h"
#include "app/browser_list.h"
#include "app/run_controller.h"
#include "ui/corvo_config_frame.h"
#include "ui/embedded_pictures.h"
#include "ui/import_export_dialog.h"
#include "ui/product_news_download.h"
#include "ui/wizard_flow_host.h"
#include "ui/wx_proxy_settings_dlg.h"

// The host carries the frame, browser list, the wizard's left-side picture and the
// installed-browser finder into the flow.
void CorvoConfigFrame::AddBrowsers() {
    WizardFlowHost host(this, browserList, ResourceBitmap("CorvoWizard"), FindInstalledBrowsers);
    // The flow's import step counts as successful only if the import ran and the last run
    // completed.
    BrowserFlow flow(host, settingsSession, files.settingsFilePath, profile.BackupFolder(),
                     settings, browsers,
                     [this] { return RunImportNewBrowser() && runs->LastRunCompleted(); });
    flow.AddBrowsers();
}

void CorvoConfigFrame::RemoveSelectedBrowser() {
    // Removing shows no wizard page, so no picture is passed, and its import step always reports
    // failure.
    WizardFlowHost host(this, browserList, wxNullBitmap, FindInstalledBrowsers);
    BrowserFlow flow(host, settingsSession, files.settingsFilePath, profile.BackupFolder(),
                     settings, browsers, [] { return false; });
    const int row = browserList->GetSelection();
    // With no selected row the flow gets an empty optional instead of a row number.
    flow.RemoveSelectedBrowser(row == wxNOT_FOUND ? std::nullopt
                                                  : std::optional<size_t>(size_t(row)));
}

// false asks ImportOrExport for the import direction; the chosen kind and path go to StartImport.
void CorvoConfigFrame::OnImport(wxCommandEvent&) {
    ImportOrExport(this, false, [this](BrowserType kind, const std::string& path) {
        return StartImport(kind, path);
    });
}

// true asks for the export direction; the chosen kind and path go to StartExport.
void CorvoConfigFrame::OnExport(wxCommandEvent&) {
    ImportOrExport(this, true, [this](BrowserType kind, const std::string& path) {
        return StartExport(kind, path);
    });
}

void CorvoConfigFrame::OnEditProxySettings(wxHyperlinkEvent&) {
    EditProxySettings(this, GetIcon(), settings);
}

void CorvoConfigFrame::OnNews(wxHyperlinkEvent&) {
    // The news downloader is made on the first click only and reused after that; each click starts
    // it again.
    if (!news) {
        news = std::make_unique<ProductNewsDownload>(this, settingsSession, files.settingsFilePath,
                                                     settings);
        news->SetNewsIcon(ResourceIcon("CorvoNews", 16));
    }
    news->Start();
}

// Without a downloader there is no news window, so nothing is returned.
std::optional<wxRect> CorvoConfigFrame::CloseNewsWindow() {
    return news ? news->CloseNewsWindow() : std::nullopt;
}
