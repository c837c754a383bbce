// ProductNewsDownload: fetching the product news page and showing it in the news window.
#include "ui/product_news_download.h"

#include <utility>

#include <wx/msgdlg.h>
#include <wx/window.h>

#include "app/app_settings.h"
#include "app/settings_session.h"
#include "platform/translation.h"
#include "sync/http_builder.h"
#include "ui/command_ids.h"
#include "ui/display_text.h"
#include "ui/product_news_dlg.h"
#include "ui/wx_http_builder_event.h"
#include "ui/wx_please_wait_dlg.h"

namespace {

// The news dialog's window id.
constexpr int kNewsWindow = 3;
constexpr long kTimeoutSeconds = 15;
// The settings section that holds the News_x, News_y, News_w and News_h geometry.
constexpr char kSection[] = "Corvonest";

// "404 Not Found" when a status came; otherwise the stage the request failed in.
std::string Problem(const wxHTTPBuilderResult& result) {
    // A status other than 0 and 200 means the server answered, so its status text is the problem;
    // otherwise the error description, or the status text when there is none.
    if (result.statusCode != 0 && result.statusCode != 200) {
        return result.statusText;
    }
    return result.errorDescription.empty() ? result.statusText : result.errorDescription;
}

}  // namespace

ProductNewsDownload::ProductNewsDownload(wxWindow* frame, SettingsSession& session,
                                         std::string settingsFilePath, const AppSettings& settings)
    : frame(frame),
      session(session),
      settingsFilePath(std::move(settingsFilePath)),
      settings(settings) {
    // Only the timer and the request with these ids reach this handler.
    Bind(wxEVT_TIMER, &ProductNewsDownload::OnPoll, this, kNewsPollTimer);
    Bind(wxEVT_HTTP_BUILDER_FINISHED, &ProductNewsDownload::OnFinished, this, kNewsRequest);
}

ProductNewsDownload::~ProductNewsDownload() {
    // Polling stops before the thread is dropped, so nothing watches Cancel for a request that is
    // gone; the please-wait box goes last.
    pollTimer.reset();
    thread.reset();
    DiscardPleaseWait();
}

bool ProductNewsDownload::Busy() const {
    // After a Cancel the timer is gone but the thread stays until OnFinished, so a new Start()
    // does nothing until the cancelled request has reported.
    return thread != nullptr || pollTimer != nullptr;
}

void ProductNewsDownload::Start() {
    if (Busy()) {
        return;
    }
    DiscardPleaseWait();
    pleaseWait = new wxPleaseWaitDlg(frame, TranslatedText("Downloading Corvonest News"),
                                     TranslatedText("Downloading, please wait..."), true);

    auto request = std::make_unique<wxHTTPBuilder>();
    request->SetTimeout(kTimeoutSeconds);
    request->SetMaxBodySize(kMaxPageBytes);
    ApplyConnectionSettings(*request, ConnectionSettingsOf(settings));
    thread = StartHTTPBuilderThread(this, kNewsRequest, std::move(request),
                                    ProductNewsAddress(settings.ProductSite));
    // When the thread cannot be started nothing else runs: the box goes and Busy() stays false.
    if (!thread) {
        DiscardPleaseWait();
        return;
    }
    pollTimer = std::make_unique<wxTimer>(this, kNewsPollTimer);
    pollTimer->Start(250);
}

void ProductNewsDownload::OnPoll(wxTimerEvent&) {
    // Update() answers true once Cancel was pressed; until then a poll does nothing.
    if (pleaseWait == nullptr || !pleaseWait->Update()) {
        return;
    }
    pleaseWait->SetMessage(TranslatedText("Canceling, please wait..."));
    // Dropping the timer stops further polls; thread is still set here, since Start() makes it
    // before the timer and OnFinished clears both.
    pollTimer.reset();
    // Closes the connection; the thread finishes soon and reports as usual.
    thread->Abort();
}

void ProductNewsDownload::OnFinished(wxHTTPBuilderEvent& event) {
    // Both are cleared first, so Busy() is false whatever the result.
    thread.reset();
    pollTimer.reset();
    const wxHTTPBuilderResult& result = event.Result();
    if (!result.succeeded || result.statusCode != 200) {
        const std::string message = Translated("Downloading news error: ") + Problem(result);
        // A failure after Cancel was pressed shows no message; any other, e.g. a 404, shows
        // "Downloading news error: 404 Not Found".
        const bool cancelled = pleaseWait != nullptr && pleaseWait->Update();
        DiscardPleaseWait();
        if (!cancelled) {
            wxMessageBox(FromBytes(message), TranslatedText("Corvonest"), wxOK | wxICON_ERROR,
                         frame);
        }
        return;
    }
    DiscardPleaseWait();
    ShowNews(result.body);
}

void ProductNewsDownload::ShowNews(const std::string& page) {
    std::optional<wxPoint> place;
    // Only the first successful download makes the window, with the saved geometry or, where a key
    // is missing, the frame's own rectangle.
    if (newsWindow == nullptr) {
        const wxRect defaults = frame->GetRect();
        SettingsStore& store = session.OpenSettings(settingsFilePath);
        store.SetSection(kSection);
        const wxSize size(store.ReadInt("News_w", defaults.width),
                          store.ReadInt("News_h", defaults.height));
        const wxPoint position(store.ReadInt("News_x", defaults.x),
                               store.ReadInt("News_y", defaults.y));
        session.CloseSettings();
        newsWindow =
            new ProductNewsDlg(frame, kNewsWindow, TranslatedText("Corvonest News"), position, size,
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        // Marks a new window for the moves below; a reused one keeps where the user left it.
        place = position;
        newsWindow->SetStatusText(TranslatedText("Get the latest Corvonest News!"));
        if (newsIcon.IsOk()) {
            newsWindow->SetIcon(newsIcon);
        }
    }
    newsWindow->SetPage(page);
    newsWindow->Show();
    if (place) {
        // The toolkit centres a new child window on its parent as it first shows it, and takes a
        // move to where it believes the window already is for nothing: so move it twice.
        newsWindow->Move(*place + wxPoint(1, 0));
        newsWindow->Move(*place);
    }
    newsWindow->SetFocus();
}

void ProductNewsDownload::DiscardPleaseWait() {
    // Finish() comes before Destroy(), and the pointer is cleared so a second call does nothing.
    if (pleaseWait != nullptr) {
        pleaseWait->Finish();
        pleaseWait->Destroy();
        pleaseWait = nullptr;
    }
}

std::optional<wxRect> ProductNewsDownload::CloseNewsWindow() {
    if (newsWindow == nullptr) {
        return std::nullopt;
    }
    // The rectangle is read after hiding and before forgetting; the next ShowNews() makes a new
    // window with the geometry from the settings.
    newsWindow->Hide();
    const wxRect geometry = newsWindow->GetRect();
    newsWindow = nullptr;  // the frame destroys its children
    return geometry;
}
