// RunController: starts the runs of a profile, one at a time, from its settings and browsers.
#include "app/run_controller.h"

#include "bookmarks/bookmark_files.h"
#include "bookmarks/favorites_folder.h"
#include "platform/file_system.h"
#include "sync/server_address.h"
#include "sync/sync_worker.h"

namespace {

constexpr char kFavoritesPlaceholder[] = "$FAVORITES$";
constexpr char kRecordFolderName[] = "Records";

std::string ReplaceFavoritesPlaceholder(std::string path) {
    const std::string placeholder = kFavoritesPlaceholder;
    size_t found = path.find(placeholder);
    if (found == std::string::npos) {
        return path;
    }
    const std::string favorites = FavoritesFolderPath();
    for (; found != std::string::npos; found = path.find(placeholder, found + favorites.size())) {
        path.replace(found, placeholder.size(), favorites);
    }
    return path;
}

// The source name of an import or export run, by kind.
std::string TransferSourceName(int kind, const char* direction) {
    const char* base = kind == source_kind::kFavorites  ? "Internet Explorer"
                       : kind == source_kind::kBookset  ? "Corvonest XML"
                       : kind == source_kind::kChromium ? "Chromium"
                       : kind == source_kind::kPlaces   ? "Firefox"
                                                        : "Mozilla";
    return std::string(base) + " " + direction;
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
    auto worker = NewWorker(SyncMode::Synchronize);
    worker->inCallerThread = inCallerThread;
    AddRegisteredBrowsers(*worker);
    SetUpServer(*worker);
    return Start(std::move(worker));
}

bool RunController::StartImport(int kind, const std::string& path) {
    auto worker = NewWorker(SyncMode::Import);
    worker->AddSource(kind, path, TransferSourceName(kind, "Import"), "");
    return Start(std::move(worker));
}

bool RunController::StartExport(int kind, const std::string& path) {
    auto worker = NewWorker(SyncMode::Export);
    worker->AddSource(kind, path, TransferSourceName(kind, "Export"), "");
    return Start(std::move(worker));
}

bool RunController::LoadBookset() {
    return Start(NewWorker(SyncMode::Load));
}

bool RunController::RunImportNewBrowser() {
    auto worker = NewWorker(SyncMode::ImportNewBrowser);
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

std::unique_ptr<SyncWorker> RunController::NewWorker(SyncMode mode) const {
    // The worker reports to the controller, which passes everything on to the owner's host.
    RunHost* self = const_cast<RunController*>(this);
    auto worker = std::make_unique<SyncWorker>(booksetPath, backupFolder, self);
    PresetSettings preset;
    preset.backupOnSync = settings.BackupOnSync;
    preset.numBackups = settings.NumBackups;
    preset.missingAsDeleted = settings.MissingAsDeleted;
    ApplySyncMode(*worker, mode, preset);
    return worker;
}

void RunController::AddRegisteredBrowsers(SyncWorker& worker) const {
    for (const BrowserEntry& browser : browsers) {
        worker.AddSource(static_cast<int>(browser.Type), ReplaceFavoritesPlaceholder(browser.BookPath),
                         browser.Name, browser.AppPath);
    }
    // Only a run over every registered browser keeps their records; a file chosen for one
    // import or export is none of them.
    worker.recordFolder = recordFolder;
    // Whether or not this run uses the server: its record outlives runs without it.
    worker.serverRecordPath = ServerAddress(settings.ServerHost, settings.UserName, "", "/") + "#" +
                              std::to_string(settings.BookSetID);
}

void RunController::SetUpServer(SyncWorker& worker) const {
    if (!settings.SyncWithServer) {
        return;
    }
    worker.uploadUrl = ServerAddress(settings.ServerHost, settings.UserName, settings.Password,
                                     "/upload/");
    worker.downloadUrl = ServerAddress(settings.ServerHost, settings.UserName, settings.Password,
                                       "/download/");
    worker.bookSetId = settings.BookSetID;
    worker.connectionSettings = ConnectionSettingsOf(settings);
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
    if (worker->inCallerThread) {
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
