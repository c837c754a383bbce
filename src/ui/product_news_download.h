// ProductNewsDownload: fetching the product news page and showing it in the news window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/timer.h>

struct AppSettings;
class ProductNewsDlg;
class SettingsSession;
class wxHTTPBuilderEvent;
class wxHTTPBuilderThread;
class wxPleaseWaitDlg;
class wxWindow;

// The news download state of the configuration frame: the please-wait box with its Cancel, the
// request on its own thread, the poll timer that watches Cancel, and the news window, made by
// the first successful download and afterwards only hidden and shown again. Everything it refers
// to is the frame's and outlives it. GUI thread only.
class ProductNewsDownload : public wxEvtHandler {
public:
    // Pages larger than this are refused, not shown.
    static constexpr size_t kMaxPageBytes = 4 * 1024 * 1024;

    // `settings` gives the product site and the proxy settings at each start; the news window's
    // geometry is read from `settingsFilePath` through `session`.
    ProductNewsDownload(wxWindow* frame, SettingsSession& session, std::string settingsFilePath,
                        const AppSettings& settings);
    ProductNewsDownload(const ProductNewsDownload&) = delete;
    ProductNewsDownload& operator=(const ProductNewsDownload&) = delete;
    // Aborts a running download and waits for its thread; the news window is the frame's child.
    ~ProductNewsDownload() override;

    // The news window's icon.
    void SetNewsIcon(const wxIcon& icon) { newsIcon = icon; }

    // Starts fetching the news page (the product site's "/news/") behind the please-wait box;
    // nothing while a download runs. What the page says, or the error, shows when it ends.
    void Start();

    bool Busy() const;
    ProductNewsDlg* NewsWindow() const { return newsWindow; }
    // The please-wait box while a download runs, else null.
    wxPleaseWaitDlg* PleaseWait() const { return pleaseWait; }

    // For the frame's close: hides the news window and forgets it, giving its position and size;
    // nullopt when no news window was ever made.
    std::optional<wxRect> CloseNewsWindow();

private:
    void OnPoll(wxTimerEvent& event);
    void OnFinished(wxHTTPBuilderEvent& event);
    void DiscardPleaseWait();
    void ShowNews(const std::string& page);

    wxWindow* frame;
    SettingsSession& session;
    std::string settingsFilePath;
    const AppSettings& settings;
    wxIcon newsIcon;

    wxPleaseWaitDlg* pleaseWait = nullptr;  // owned; a window, destroyed with Destroy()
    std::unique_ptr<wxHTTPBuilderThread> thread;
    std::unique_ptr<wxTimer> pollTimer;
    ProductNewsDlg* newsWindow = nullptr;  // owned by the frame as its child
};
