// SyncWorker: one run (synchronisation, import, export or load) and the thread that carries it.
#include "sync/sync_worker.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

#include <wx/log.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"
#include "platform/translation.h"
#include "sync/backups.h"
#include "sync/browser_check.h"
#include "sync/run_leftovers.h"
#include "sync/server_transfer.h"
#include "sync/source_record.h"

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

bool IsSettled(NodeKind kind) {
    return kind == NodeKind::Link || kind == NodeKind::Folder || kind == NodeKind::Feed ||
           kind == NodeKind::None;
}

}  // namespace

SyncWorker::SyncWorker(RunOptions options, const std::string& booksetPath,
                       const std::string& backupFolder, RunHost* host)
    : wxThread(wxTHREAD_JOINABLE),
      options(std::move(options)),
      booksetPath(booksetPath),
      backupFolder(backupFolder),
      host(host) {}

SyncWorker::~SyncWorker() = default;

void SyncWorker::AddSource(BrowserType kind, const std::string& path, const std::string& name,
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
    DropKept();
    if (host != nullptr) {
        host->SaveLog();
        host->RunEnded();
    }
}

RunOutcome SyncWorker::Outcome() const {
    if (!completed) {
        return RunOutcome::EndedEarly;
    }
    return failures ? RunOutcome::CompletedWithErrors : RunOutcome::Completed;
}

bool SyncWorker::StopRequested() const {
    // Only a started thread can be asked to stop; nobody asks a run in the caller's thread.
    return !options.inCallerThread && const_cast<SyncWorker*>(this)->TestDestroy();
}

int SyncWorker::SourceCount() const {
    int count = 0;
    for (const SyncSource& source : sources) {
        count += IsHandledKind(source.kind) ? 1 : 0;
    }
    return count;
}

void SyncWorker::ReportProblem(const std::string& line) const {
    if (!options.quiet && host != nullptr) {
        host->Log(line);
    }
}

void SyncWorker::Log(const std::string& line) {
    if (!options.quiet && host != nullptr) {
        host->Log(line);
    }
}

bool SyncWorker::AskToCloseRunningBrowsers() {
    for (const SyncSource& source : sources) {
        // Chromium and Firefox's database say themselves whether their browser has them open,
        // by a lock of the profile; for them the program path is optional.
        const bool chromium = source.kind == BrowserType::Chromium;
        const bool places = source.kind == BrowserType::FirefoxPlaces;
        if (!chromium && !places &&
            (!IsNetscapeKind(source.kind) || source.appPath.empty() || !IsFile(source.appPath))) {
            continue;
        }
        auto running = [&source, chromium, places] {
            return chromium ? IsChromiumProfileInUse(source.path)
                   : places ? IsPlacesProfileLocked(source.path)
                            : IsBrowserRunning(source.appPath);
        };
        while (running()) {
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
    failures = false;
    sourceUnreadable = false;
    importFailed.assign(sources.size(), false);

    if (!AskToCloseRunningBrowsers()) {
        return;
    }
    RemoveRunLeftovers(booksetPath, backupFolder, sources);
    tree = std::make_unique<BookmarkNode>();
    Log(LocalTime("------------ %m/%d/%Y %I:%M %p ------------"));
    Log(options.runName + " started.");

    if (!options.recordFolder.empty()) {
        ForgetOtherSources();
    }
    if (!LoadBooksetIntoTree()) {
        return;
    }
    if (options.backupFirst) {
        BackUpSources();
    }
    if (options.importSide && !ImportSources()) {
        return;
    }
    // What the readers kept serves only the writing of the same files.
    if (!options.exportSide) {
        DropKept();
    }
    if (DeleteMissing()) {
        CountSourcesThatNeverHeld();
    }
    // Let go of the bookkeeping before the deletion destroys nodes; freed only after the tree,
    // it would also cost the allocator a pass over every node freed before it.
    std::vector<TrackedNode>().swap(trackedNodes);
    std::vector<uint64_t>().swap(trackedIdentities);
    if (options.exportSide) {
        UpdateFavorites();
    }
    if (options.deleteMissing) {
        DeleteMissingLinks();
    }
    {
        // One saver for the Bookset and the browsers' files: while the Bookset is written, the
        // browsers' files are formatted and written beside their targets. It is gone, with its
        // thread, before the tree leaves the run.
        BookmarkSaver saver(tree.get(), *this);
        // Not with an upload in between: it holds a text of the whole Bookset of its own, and a
        // cancelled upload writes no browser.
        if (options.exportSide && options.server.bookSetId < 1) {
            for (size_t i = 0; i < sources.size(); ++i) {
                if (Exported(i)) {
                    saver.Prepare(sources[i].kind, sources[i].path);
                }
            }
        }
        if (options.importSide) {
            SaveTreeToBookset(saver);
        }
        if (options.exportSide && !ExportSources(saver)) {
            return;
        }
    }

    Log(options.runName + " completed.");
    completed = true;
    if (options.inCallerThread && host != nullptr) {
        host->SaveLog();
    }
    if (host != nullptr) {
        host->RunFinished(*tree);
    }
}

bool SyncWorker::LoadBooksetIntoTree() {
    if (PathExists(booksetPath)) {
        Log("Loading Bookset...");
        if (!LoadBookmarks(BrowserType::BooksetFile, booksetPath, *tree, *this)) {
            Log("- Error loading Bookset.");
            return false;
        }
        std::vector<std::string> names, addresses;
        PruneMissing(*tree, 0, names, addresses);
        Log("- Bookset loaded.");
    } else if (options.exportSide && !options.importSide) {
        Log("No Bookset exists to export.");
        return false;
    }
    return true;
}

void SyncWorker::BackUpSources() {
    const std::string stamp = BackupStamp();
    Log("Backing up Bookmarks...");
    const bool listed =
        BackupAll(backupFolder, stamp, options.numBackups, [this](const std::string& message) {
            if (host != nullptr) {
                host->ShowMessage(message);
            }
        });
    failures = failures || !listed;
    for (const SyncSource& source : sources) {
        const bool copied = BackupSource(backupFolder, source.kind, source.path, source.name, stamp,
                                         [this](const std::string& line) { Log(line); });
        const char* what =
            source.kind == BrowserType::InternetExplorer ? " Favorites" : " Bookmarks";
        Log(copied ? "- " + source.name + what + " backed up."
                   : "- Error backing up " + source.name + what + ".");
        failures = failures || !copied;
    }
}

bool SyncWorker::ImportSources() {
    if (options.deleteMissing) {
        StartCountingSightings();
    }
    if (options.server.bookSetId >= 1) {
        Log("Downloading Bookmarks from server...");
        ServerTransfer server(options.server, [this](const std::string& line) { Log(line); });
        if (!TransferWithRetry(server, ServerDirection::Download)) {
            return false;
        }
        Log("- Bookmarks downloaded from server successfully.");
        // Counting an empty answer as a source would raise the deletion threshold with no
        // sightings behind it, and every link would count as missing.
        if (server.HeldBookset()) {
            AddSource(BrowserType::Remote, "", "Remote Bookmarks", "");
            importFailed.push_back(false);
            AttributeSightings(sources.size() - 1);
        }
    }

    Log("Importing Bookmarks...");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (!IsBookmarkFileKind(source.kind)) {
            continue;
        }
        if (LoadBookmarks(source.kind, source.path, *tree, *this)) {
            AttributeSightings(i);
            Log("- " + source.name + " Bookmarks imported.");
        } else {
            Log("- Error importing " + source.name + " Bookmarks");
            importFailed[i] = sourceUnreadable = failures = true;
        }
    }
    Log("Importing Favorites...");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (source.kind != BrowserType::InternetExplorer) {
            continue;
        }
        // A registered folder that is gone (unmounted, moved away) would read as empty and make
        // every bookmark look deleted; it is a source that could not be read.
        if (FolderExists(source.path) && LoadBookmarks(source.kind, source.path, *tree, *this)) {
            AttributeSightings(i);
            Log("- " + source.name + " Favorites imported.");
        } else {
            Log("- Error importing " + source.name + " Favorites");
            importFailed[i] = sourceUnreadable = failures = true;
        }
    }
    return true;
}

void SyncWorker::ForgetOtherSources() {
    std::vector<std::pair<BrowserType, std::string>> kept;
    for (const SyncSource& source : sources) {
        kept.emplace_back(source.kind, source.path);
    }
    kept.emplace_back(BrowserType::Remote, options.serverRecordPath);
    SourceRecord::RemoveAllBut(options.recordFolder, kept);
}

SourceRecord SyncWorker::LoadRecord(const SyncSource& source) const {
    if (options.recordFolder.empty() || !IsHandledKind(source.kind)) {
        return {};
    }
    return SourceRecord::Load(options.recordFolder, source.kind, RecordPath(source));
}

void SyncWorker::StartCountingSightings() {
    // Only what the Bookset held can be deleted; everything in it is settled now. The toolbar
    // folder never is, but what it holds can be.
    std::vector<std::pair<uint64_t, BookmarkNode*>> settled;
    auto collect = [&settled](auto& self, BookmarkNode& parent, uint64_t parentIdentity) -> void {
        for (BookmarkNode* child = parent.FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            const uint64_t identity = ChildIdentity(parentIdentity, *child);
            if (IsSettled(child->Kind())) {
                settled.emplace_back(identity, child);
            }
            self(self, *child, identity);
        }
    };
    collect(collect, *tree, kRootIdentity);
    // In the order of their identities, which is the order of a record's.
    std::sort(settled.begin(), settled.end());
    trackedIdentities.clear();
    trackedNodes.clear();
    for (const auto& [identity, node] : settled) {
        trackedIdentities.push_back(identity);
        trackedNodes.push_back(TrackedNode{node, node->seenCount, 0});
    }
}

void SyncWorker::AttributeSightings(size_t sourceIndex) {
    if (!options.deleteMissing) {
        return;
    }
    const std::vector<bool> held = LoadRecord(sources[sourceIndex]).HoldsEach(trackedIdentities);
    for (size_t i = 0; i < trackedNodes.size(); ++i) {
        TrackedNode& tracked = trackedNodes[i];
        BookmarkNode& node = *tracked.node;
        if (held[i]) {
            ++tracked.holders;
        } else {
            node.seenCount = tracked.attributed;  // what this source saw does not count
        }
        tracked.attributed = node.seenCount;
    }
}

void SyncWorker::CountSourcesThatNeverHeld() {
    const int sourceCount = SourceCount();
    for (const TrackedNode& tracked : trackedNodes) {
        // A node that became a feed during the merge is new now, and never deleted.
        if (IsSettled(tracked.node->Kind())) {
            tracked.node->seenCount += sourceCount - tracked.holders;
        }
    }
}

void SyncWorker::UpdateFavorites() {
    Log(DeleteMissing() ? "Updating Favorites (and deleting missing links if any exist)..."
                        : "Updating Favorites...");
    BookmarkSaver saver(tree.get(), *this);
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (source.kind != BrowserType::InternetExplorer) {
            continue;
        }
        if (!importFailed[i] && FolderExists(source.path) &&
            SaveSource(saver, source, options.booksetName)) {
            Log("- " + source.name + " Favorites updated successfully.");
        } else {
            Log("- Error updating " + source.name + " Favorites.");
            failures = true;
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

void SyncWorker::SaveTreeToBookset(BookmarkSaver& saver) {
    Log("Saving updated Bookset...");
    const bool saved = saver.Save(BrowserType::BooksetFile, booksetPath, options.booksetName);
    Log(saved ? "- Bookset saved." : "- Error saving Bookset.");
    failures = failures || !saved;
}

bool SyncWorker::Exported(size_t sourceIndex) const {
    const SyncSource& source = sources[sourceIndex];
    // A file that exists but could not be read still holds bookmarks the tree lacks;
    // overwriting it would lose them.
    const bool unreadable =
        sourceIndex < importFailed.size() && importFailed[sourceIndex] && PathExists(source.path);
    return IsBookmarkFileKind(source.kind) && !unreadable;
}

bool SyncWorker::ExportSources(BookmarkSaver& saver) {
    Log("Exporting Bookmarks...");
    if (options.server.bookSetId >= 1) {
        Log("Uploading Bookmarks to server...");
        if (!options.recordFolder.empty()) {
            SourceRecord::Remove(options.recordFolder, BrowserType::Remote,
                                 options.serverRecordPath);
        }
        ServerTransfer server(options.server, [this](const std::string& line) { Log(line); });
        if (!TransferWithRetry(server, ServerDirection::Upload)) {
            return false;
        }
        Log("- Bookmarks saved on server successfully.");
        if (!options.recordFolder.empty()) {
            HeldIdentities held;
            CollectIdentities(*tree, held);
            SourceRecord::Save(options.recordFolder, BrowserType::Remote, options.serverRecordPath,
                               std::move(held));
        }
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        const SyncSource& source = sources[i];
        if (!IsBookmarkFileKind(source.kind)) {
            continue;
        }
        const std::string& name =
            source.kind == BrowserType::BooksetFile ? source.name : options.booksetName;
        if (Exported(i) && SaveSource(saver, source, name)) {
            Log("- " + source.name + " Bookmarks updated.");
        } else {
            Log("- Error saving " + source.name + " Bookmarks.");
            failures = true;
        }
    }
    return true;
}

bool SyncWorker::TransferWithRetry(ServerTransfer& transfer, ServerDirection direction) {
    std::string error;
    for (;;) {
        const bool done = direction == ServerDirection::Download ? transfer.Download(*tree, error)
                                                                 : transfer.Upload(*tree, error);
        if (done) {
            return true;
        }
        if (host == nullptr || !host->AskRetry(direction, error)) {
            Log(Translated("Synchronization canceled by user."));
            return false;
        }
    }
}

const std::string& SyncWorker::RecordPath(const SyncSource& source) const {
    return source.kind == BrowserType::Remote ? options.serverRecordPath : source.path;
}

bool SyncWorker::SaveSource(BookmarkSaver& saver, const SyncSource& source,
                            const std::string& name) {
    if (options.recordFolder.empty()) {
        return saver.Save(source.kind, source.path, name);
    }
    // Until the new record is kept the source has none, so a write cut short leaves a source
    // that deletes nothing rather than one whose record claims what it does not hold.
    SourceRecord::Remove(options.recordFolder, source.kind, RecordPath(source));
    HeldIdentities held;
    const bool written = saver.Save(source.kind, source.path, name, &held);
    // The source's new content must be on disk before a record that describes it.
    if ((written || !held.empty()) && FlushToDisk(source.path)) {
        SourceRecord::Save(options.recordFolder, source.kind, RecordPath(source), std::move(held));
    }
    return written;
}
