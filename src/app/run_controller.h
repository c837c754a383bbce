// RunController: starts the runs of a profile, one at a time, from its settings and browsers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "app/app_settings.h"
#include "app/browser_entry.h"
#include "sync/run_host.h"
#include "sync/run_outcome.h"
#include "sync/sync_mode.h"

class SyncWorker;

// Owned by whoever shows the runs (the configuration frame, the console front-end) and used on
// its thread. Every starter does nothing while a run is active. A run copies what it needs of
// the settings and the browser list when it starts; `settings`, `browsers` and `host` are the
// owner's and must outlive the controller. The destructor waits for a threaded run to end.
class RunController : private RunHost {
public:
    RunController(RunHost& host, const AppSettings& settings, const BrowserList& browsers,
                  const std::string& booksetPath, const std::string& backupFolder);
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;
    ~RunController() override;

    // A synchronisation over every registered browser, on a worker thread or, with
    // `inCallerThread`, here. False (nothing started) when no browser is registered or a run is
    // active.
    bool StartSync(bool inCallerThread);

    // An import from, or an export to, one file or folder of `kind` (a Favorites folder, a
    // Netscape bookmark file, a Bookset file, a Chromium Bookmarks file or a Firefox profile), on
    // a worker thread. False when a run is active.
    bool StartImport(BrowserType kind, const std::string& path);
    bool StartExport(BrowserType kind, const std::string& path);

    // The quiet start-up load in the caller's thread: loads the Bookset and hands it to the host.
    bool LoadBookset();

    // The first import after a browser was added: every registered browser, in the caller's
    // thread.
    bool RunImportNewBrowser();

    // True while a run is active.
    bool Busy() const;

    // Blocks until no run is active and the thread of the last threaded run has ended.
    void WaitUntilIdle();

    // True when the last run that ended reached its "... completed." line.
    bool LastRunCompleted() const;

    // How the last run that ended went; EndedEarly before any run ended.
    RunOutcome LastRunOutcome() const;

private:
    // RunHost: the worker talks to the controller, which passes everything on to the owner's
    // host and notes the end of a threaded run.
    void Log(const std::string& line) override { host.Log(line); }
    bool AskRetry(ServerDirection direction, const std::string& error) override {
        return host.AskRetry(direction, error);
    }
    bool AskCloseBrowser(const std::string& name) override { return host.AskCloseBrowser(name); }
    void ShowMessage(const std::string& text) override { host.ShowMessage(text); }
    void SaveLog() override { host.SaveLog(); }
    void RunFinished(const BookmarkNode& root) override { host.RunFinished(root); }
    void RunEnded() override;

    // The options of `mode`'s preset, with the values the profile's settings give it.
    RunOptions PresetOptions(SyncMode mode) const;
    // Makes a run over every registered browser keep the records of its sources.
    void KeepRecords(RunOptions& options) const;
    // Gives the run the server transfer when the profile synchronises with a server.
    void SetUpServer(RunOptions& options) const;
    std::unique_ptr<SyncWorker> NewWorker(RunOptions options) const;
    // Adds every registered browser as a source, in list order.
    void AddRegisteredBrowsers(SyncWorker& worker) const;
    // Runs `worker` here or on its thread, as its preset says; false when a run is active or
    // the thread could not be started.
    bool Start(std::unique_ptr<SyncWorker> worker);
    // Waits for the thread of the last threaded run, which has ended its run, and destroys it.
    void ReleaseFinishedThread();

    RunHost& host;
    const AppSettings& settings;
    const BrowserList& browsers;
    std::string booksetPath;
    std::string backupFolder;
    std::string recordFolder;  // beside the Bookset file the records go with

    mutable std::mutex mutex;
    std::condition_variable idle;
    SyncWorker* activeWorker = nullptr;  // the run in progress, if any
    RunOutcome lastRunOutcome = RunOutcome::EndedEarly;
    // The worker of the last threaded run, kept until its thread has been waited for. Used on
    // the owner's thread only.
    std::unique_ptr<SyncWorker> threadedWorker;
};
