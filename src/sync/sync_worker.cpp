// SyncWorker: one run (synchronisation, import, export or load) and the thread that carries it.
#include "sync/sync_worker.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include <wx/log.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_merge.h"
#include "platform/file_system.h"
#include "platform/translation.h"
#include "sync/backups.h"
#include "sync/browser_check.h"

namespace {

// The current local time in `format` (strftime fields), with English AM/PM whatever the
// program's locale: the log and the backup names are read by people and by later runs alike.
std::string LocalTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, format);
    return out.str();
}

bool IsBookmarkFileKind(int kind) {
    return IsNetscapeKind(kind) || kind == source_kind::kBookset;
}

// The kinds a run reads or writes; only they can hold a bookmark, so only they count as places
// a bookmark must be seen in to survive.
bool IsHandledKind(int kind) {
    return IsBookmarkFileKind(kind) || kind == source_kind::kFavorites ||
           kind == kRemoteSourceKind;
}

}  // namespace

SyncWorker::SyncWorker(const std::string& booksetPath, const std::string& backupFolder,
                       RunHost* host)
    : wxThread(wxTHREAD_JOINABLE),
      booksetPath(booksetPath),
      backupFolder(backupFolder),
      host(host) {}

SyncWorker::~SyncWorker() = default;

void SyncWorker::AddSource(int kind, const std::string& path, const std::string& name,
                           const std::string& appPath) {
    sources.push_back(SyncSource{kind, path, name, appPath});
}

bool SyncWorker::StartThread() {
    return wxThread::Run() == wxTHREAD_NO_ERROR;
}

wxThread::ExitCode SyncWorker::Entry() {
    Run();
    return nullptr;
}

void SyncWorker::OnExit() {
    tree.reset();
    if (host != nullptr) {
        host->SaveLog();
        host->RunEnded();
    }
}

bool SyncWorker::StopRequested() const {
    // Only a started thread can be asked to stop; nobody asks a run in the caller's thread.
    return !inCallerThread && const_cast<SyncWorker*>(this)->TestDestroy();
}

int SyncWorker::SourceCount() const {
    int count = 0;
    for (const SyncSource& source : sources) {
        count += IsHandledKind(source.kind) ? 1 : 0;
    }
    return count;
}

void SyncWorker::Log(const std::string& line) {
    if (!quiet && host != nullptr) {
        host->Log(line);
    }
}

bool SyncWorker::BrowsersClosed() {
    for (const SyncSource& source : sources) {
        if (!IsNetscapeKind(source.kind) || source.appPath.empty() ||
            !IsFile(source.appPath)) {
            continue;
        }
        while (IsBrowserRunning(source.appPath)) {
            if (host == nullptr || !host->AskCloseBrowser(source.name)) {
                return false;
            }
        }
    }
    return true;
}

void SyncWorker::Run() {
    // Nothing the toolkit would report on its own reaches the user during a run.
    wxLogNull muteToolkit;
    completed = false;
    sourceUnreadable = false;
    importFailed.assign(sources.size(), false);

    if (!BrowsersClosed()) {
        return;
    }
    tree = std::make_unique<BookmarkNode>();
    Log(LocalTime("------------ %m/%d/%Y %I:%M %p ------------"));
    Log(runName + " started.");

    if (!LoadBookset()) {
        return;
    }
    if (backupFirst) {
        BackUpSources();
    }
    if (importSide && !ImportSources()) {
        return;
    }
    if (exportSide) {
        UpdateFavorites();
    }
    if (deleteMissing) {
        DeleteMissingLinks();
    }
    if (importSide) {
        SaveBookset();
    }
    if (exportSide && !ExportSources()) {
        return;
    }

    Log(runName + " completed.");
    completed = true;
    if (inCallerThread && host != nullptr) {
        host->SaveLog();
    }
    if (host != nullptr) {
        host->RunFinished(*tree);
    }
}

bool SyncWorker::LoadBookset() {
    if (PathExists(booksetPath)) {
        Log("Loading Bookset...");
        if (!LoadBookmarks(source_kind::kBookset, booksetPath, *tree, *this)) {
            Log("- Error loading Bookset.");
            return false;
        }
        std::vector<std::string> names, addresses;
        PruneMissing(*tree, 0, names, addresses);
        Log("- Bookset loaded.");
    } else if (exportSide && !importSide) {
        Log("No Bookset exists to export.");
        return false;
    }
    return true;
}

void SyncWorker::BackUpSources() {
    const std::string stamp = BackupStamp();
    Log("Backing up Bookmarks...");
    BackupAll(backupFolder, stamp, numBackups, [this](const std::string& message) {
        if (host != nullptr) {
            host->ShowMessage(message);
        }
    });
    for (const SyncSource& source : sources) {
        BackupSource(backupFolder, source.kind, source.path, source.name, stamp,
                     [this](const std::string& line) { Log(line); });
        Log(source.kind == source_kind::kFavorites ? "- " + source.name + " Favorites backed up."
                                                   : "- " + source.name + " Bookmarks backed up.");
    }
}

bool SyncWorker::ImportSources() {
    if (bookSetId >= 1) {
        Log("Downloading Bookmarks from server...");
        if (!TransferWithRetry(ServerDirection::Download)) {
            return false;
        }
        Log("- Bookmarks downloaded from server successfully.");
        // Counting an empty answer as a source would raise the deletion threshold with no
        // sightings behind it, and every link would count as missing.
        if (downloadHeldBookset) {
            AddSource(kRemoteSourceKind, "", "Remote Bookmarks", "");
            importFailed.push_back(false);
        }
    }

    Log("Importing Bookmarks...");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (!IsBookmarkFileKind(source.kind)) {
            continue;
        }
        if (LoadBookmarks(source.kind, source.path, *tree, *this)) {
            Log("- " + source.name + " Bookmarks imported.");
        } else {
            Log("- Error importing " + source.name + " Bookmarks");
            importFailed[i] = sourceUnreadable = true;
        }
    }
    Log("Importing Favorites...");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (source.kind != source_kind::kFavorites) {
            continue;
        }
        // A registered folder that is gone (unmounted, moved away) would read as empty and make
        // every bookmark look deleted; it is a source that could not be read.
        if (IsFolder(source.path) && LoadBookmarks(source.kind, source.path, *tree, *this)) {
            Log("- " + source.name + " Favorites imported.");
        } else {
            Log("- Error importing " + source.name + " Favorites");
            importFailed[i] = sourceUnreadable = true;
        }
    }
    return true;
}

void SyncWorker::UpdateFavorites() {
    Log(DeleteMissing() ? "Updating Favorites (and deleting missing links if any exist)..."
                        : "Updating Favorites...");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (source.kind != source_kind::kFavorites) {
            continue;
        }
        if (!importFailed[i] && IsFolder(source.path) &&
            SaveBookmarks(source.kind, source.path, tree.get(), booksetName, *this)) {
            Log("- " + source.name + " Favorites updated successfully.");
        } else {
            Log("- Error updating " + source.name + " Favorites.");
        }
    }
}

void SyncWorker::DeleteMissingLinks() {
    if (sourceUnreadable) {
        Log("- Missing links were not deleted because a source could not be imported.");
        return;
    }
    std::vector<std::string> names, addresses;
    PruneMissing(*tree, SourceCount(), names, addresses);
    if (names.empty()) {
        return;
    }
    Log("Deleting missing links...");
    for (size_t i = 0; i < names.size(); ++i) {
        Log(addresses[i].empty() ? "- " + names[i] + " (folder) Deleted."
                                 : "- " + names[i] + " (link:" + addresses[i] + ") Deleted.");
    }
}

void SyncWorker::SaveBookset() {
    Log("Saving updated Bookset...");
    Log(SaveBookmarks(source_kind::kBookset, booksetPath, tree.get(), booksetName, *this)
            ? "- Bookset saved."
            : "- Error saving Bookset.");
}

bool SyncWorker::ExportSources() {
    Log("Exporting Bookmarks...");
    if (bookSetId >= 1) {
        Log("Uploading Bookmarks to server...");
        if (!TransferWithRetry(ServerDirection::Upload)) {
            return false;
        }
        Log("- Bookmarks saved on server successfully.");
    }
    BookmarkSaver saver(tree.get(), *this);
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (!IsBookmarkFileKind(source.kind)) {
            continue;
        }
        // A file that exists but could not be read still holds bookmarks the tree lacks;
        // overwriting it would lose them.
        const bool unreadable = i < importFailed.size() && importFailed[i] &&
                                PathExists(source.path);
        const std::string& name =
            source.kind == source_kind::kBookset ? source.name : booksetName;
        if (!unreadable && saver.Save(source.kind, source.path, name)) {
            Log("- " + source.name + " Bookmarks updated.");
        } else {
            Log("- Error saving " + source.name + " Bookmarks.");
        }
    }
    return true;
}

bool SyncWorker::TransferWithRetry(ServerDirection direction) {
    std::string error;
    for (;;) {
        const bool done =
            direction == ServerDirection::Download ? Download(error) : Upload(error);
        if (done) {
            return true;
        }
        if (host == nullptr || !host->AskRetry(direction, error)) {
            Log(Translated("Synchronization canceled by user."));
            return false;
        }
    }
}
