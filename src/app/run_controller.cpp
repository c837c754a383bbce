// RunController: starts the runs of a profile, one at a time, from its settings and browsers.
#include "app/run_controller.h"

#include <utility>

#include "app/browser_type_table.h"
#include "bookmarks/favorites_folder.h"
#include "platform/file_system.h"
#include "sync/server_address.h"
#include "sync/sync_worker.h"

namespace {

constexpr char kRecordFolderName[] = "Records";

// The source name of an import or export run, by kind; a kind without one of its own is taken
// for a Netscape bookmark file, as the run will read or write it.
std::string TransferSourceName(BrowserType kind, const char* direction) {
    const BrowserTypeInfo* info = FindBrowserType(kind);
    const std::string base =
        info != nullptr && *info->transferName != '\0' ? info->transferName : "Mozilla";
    return base + " " + direction;
}

}  // namespace

RunController::RunController(RunHost& host, const AppSettings& settings,
                             const BrowserList& browsers, const std::string& booksetPath,
                             const std::string& backupFolder)
    : host(host),
      settings(settings),
      browsers(browsers),
      booksetPath(booksetPath),
      backupFolder(backupFolder),
      recordFolder(JoinPath(FolderOf(booksetPath), kRecordFolderName)) {}

RunController::~RunController() {
    WaitUntilIdle();
}

bool RunController::StartSync(bool inCallerThread) {
    if (browsers.empty()) {
        return false;
    }
    RunOptions options = PresetOptions(SyncMode::Synchronize);
    options.inCallerThread = inCallerThread;
    KeepRecords(options);
    SetUpServer(options);
    auto worker = NewWorker(std::move(options));
    AddRegisteredBrowsers(*worker);
    return Start(std::move(worker));
}

bool RunController::StartImport(BrowserType kind, const std::string& path) {
    auto worker = NewWorker(PresetOptions(SyncMode::Import));
    worker->AddSource(kind, path, TransferSourceName(kind, "Import"), "");
    return Start(std::move(worker));
}

bool RunController::StartExport(BrowserType kind, const std::string& path) {
    auto worker = NewWorker(PresetOptions(SyncMode::Export));
    worker->AddSource(kind, path, TransferSourceName(kind, "Export"), "");
    return Start(std::move(worker));
}

bool RunController::LoadBookset() {
    return Start(NewWorker(PresetOptions(SyncMode::Load)));
}

bool RunController::RunImportNewBrowser() {
    RunOptions options = PresetOptions(SyncMode::ImportNewBrowser);
    KeepRecords(options);
    auto worker = NewWorker(std::move(options));
    AddRegisteredBrowsers(*worker);
    return Start(std::move(worker));
}

bool RunController::Busy() const {
    std::lock_guard<std::mutex> lock(mutex);
    return activeWorker != nullptr;
}

void RunController::WaitUntilIdle() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return activeWorker == nullptr; });
    }
    ReleaseFinishedThread();
}

void RunController::ReleaseFinishedThread() {
    if (threadedWorker) {
        threadedWorker->Wait();  // the run has ended: only the thread's own exit is left
        threadedWorker.reset();
    }
}

bool RunController::LastRunCompleted() const {
    return LastRunOutcome() != RunOutcome::EndedEarly;
}

RunOutcome RunController::LastRunOutcome() const {
    std::lock_guard<std::mutex> lock(mutex);
    return lastRunOutcome;
}

void RunController::RunEnded() {
    host.RunEnded();
    // The last touch of this object from the worker thread: once a waiter sees no active
    // worker, the owner may destroy the controller.
    std::lock_guard<std::mutex> lock(mutex);
    lastRunOutcome = activeWorker != nullptr ? activeWorker->Outcome() : RunOutcome::EndedEarly;
    activeWorker = nullptr;
    idle.notify_all();
}

RunOptions RunController::PresetOptions(SyncMode mode) const {
    PresetSettings preset;
    preset.backupOnSync = settings.BackupOnSync;
    preset.numBackups = settings.NumBackups;
    preset.missingAsDeleted = settings.MissingAsDeleted;
    return ApplySyncMode(mode, preset);
}

void RunController::KeepRecords(RunOptions& options) const {
    // Only a run over every registered browser keeps their records; a file chosen for one
    // import or export is none of them.
    options.recordFolder = recordFolder;
    // Whether or not this run uses the server: its record outlives runs without it.
    options.serverRecordPath = ServerAddress(settings.ServerHost, settings.UserName, "", "/") +
                               "#" + std::to_string(settings.BookSetID);
}

void RunController::SetUpServer(RunOptions& options) const {
    if (!settings.SyncWithServer) {
        return;
    }
    options.server.uploadUrl =
        ServerAddress(settings.ServerHost, settings.UserName, settings.Password, "/upload/");
    options.server.downloadUrl =
        ServerAddress(settings.ServerHost, settings.UserName, settings.Password, "/download/");
    options.server.bookSetId = settings.BookSetID;
    options.server.connectionSettings = ConnectionSettingsOf(settings);
}

std::unique_ptr<SyncWorker> RunController::NewWorker(RunOptions options) const {
    // The worker reports to the controller, which passes everything on to the owner's host.
    RunHost* self = const_cast<RunController*>(this);
    return std::make_unique<SyncWorker>(std::move(options), booksetPath, backupFolder, self);
}

void RunController::AddRegisteredBrowsers(SyncWorker& worker) const {
    for (const BrowserEntry& browser : browsers) {
        worker.AddSource(browser.Type, ResolveFavoritesPlaceholder(browser.BookPath), browser.Name,
                         browser.AppPath);
    }
}

bool RunController::Start(std::unique_ptr<SyncWorker> worker) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (activeWorker != nullptr) {
            return false;
        }
        activeWorker = worker.get();
    }
    ReleaseFinishedThread();
    if (worker->Options().inCallerThread) {
        worker->Run();
        std::lock_guard<std::mutex> lock(mutex);
        lastRunOutcome = worker->Outcome();
        activeWorker = nullptr;
        return true;
    }
    if (!worker->StartThread()) {
        std::lock_guard<std::mutex> lock(mutex);
        activeWorker = nullptr;
        return false;
    }
    threadedWorker = std::move(worker);
    return true;
}
