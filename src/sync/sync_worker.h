// SyncWorker: one run (synchronisation, import, export or load) and the thread that carries it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "sync/run_host.h"
#include "sync/run_options.h"
#include "sync/run_outcome.h"
#include "sync/source_record.h"
#include "sync/sync_source.h"

class BookmarkSaver;

// What a run does is decided by its RunOptions, given when it is made, and its sources. The
// worker is always owned by whoever made it. A threaded worker's thread is joinable: after the
// host heard RunEnded(), the owner waits for the thread (Wait()) and destroys the worker, so that
// no thread is still inside the toolkit while the program shuts down. A worker run in the
// caller's thread (Run() called directly, with `inCallerThread` set) has no thread. Either way
// the working tree and the sources belong to the run alone while it runs; it reaches the outside
// only through `host`.
class SyncWorker : public wxThread, public BookmarkRun {
public:
    // The run keeps the Bookset in `booksetPath` and its backups below `backupFolder`. `host`
    // must outlive the run; it may be null (nothing logged, no questions: Cancel).
    SyncWorker(RunOptions options, const std::string& booksetPath, const std::string& backupFolder,
               RunHost* host);
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;
    ~SyncWorker() override;

    // Appends one source; the list keeps the order in which sources are added.
    void AddSource(BrowserType kind, const std::string& path, const std::string& name,
                   const std::string& appPath);

    // Starts the run on a new thread; false when the thread could not be started.
    bool StartThread();

    // The run itself, on the calling thread: every step from the browser check to the rebuild
    // of the web links menu. Everything it has to say goes to the host as log lines.
    void Run();

    // Asks the user, and waits for the answers, to close every Netscape-family browser of the
    // sources that is running, every Chromium-family browser that holds its profile and every
    // Firefox whose places database is a source; true once none is running, false when the user
    // cancelled.
    bool AskToCloseRunningBrowsers();

    // Writes one log line through the host, unless the run is quiet.
    void Log(const std::string& line);

    // What the run was made to do.
    const RunOptions& Options() const { return options; }

    // How the run ended; EndedEarly until it reached its "... completed." line.
    RunOutcome Outcome() const;

    // BookmarkRun: what the readers and writers ask of the run.
    const BookmarkNode* Root() const override { return tree.get(); }
    bool StopRequested() const override;
    bool DeleteMissing() const override { return options.deleteMissing && !sourceUnreadable; }
    int SourceCount() const override;
    void ReportProblem(const std::string& line) const override;

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    // Steps of Run(); those that return bool return false when the run ends there.
    bool LoadBooksetIntoTree();
    // Removes the records of sources this run does not have: the run has every registered
    // browser, and one registered again later must start without a record.
    void ForgetOtherSources();
    void BackUpSources();
    bool ImportSources();
    // Only a source that held a bookmark right after its last write can have deleted it: only
    // the sightings of such sources count, and every other source counts as having seen it. So
    // a settled node is deleted when the sources whose records hold it saw it fewer times than
    // there are of them; when every record holds the whole Bookset that is the plain count.
    // StartCountingSightings notes the Bookset's nodes before the first source is read;
    // AttributeSightings, after each source was read, takes back its sightings of nodes its
    // record does not hold; CountSourcesThatNeverHeld adds one sighting per source whose record
    // does not hold the node, before anything is deleted.
    SourceRecord LoadRecord(const SyncSource& source) const;
    void StartCountingSightings();
    void AttributeSightings(size_t sourceIndex);
    void CountSourcesThatNeverHeld();
    void UpdateFavorites();
    void DeleteMissingLinks();
    void SaveTreeToBookset(BookmarkSaver& saver);
    // True when the export writes the source: a bookmark file that was read, or is not there.
    bool Exported(size_t sourceIndex) const;
    bool ExportSources(BookmarkSaver& saver);
    // Repeats the transfer in `direction` until it succeeds or the user cancels (false).
    bool TransferWithRetry(ServerTransfer& transfer, ServerDirection direction);
    // The path that names `source` in its record.
    const std::string& RecordPath(const SyncSource& source) const;
    // Writes `source` through `saver` (`name` goes into a Bookset file), taking its record away
    // first and keeping a new one of what it holds afterwards; true when it was written whole.
    bool SaveSource(BookmarkSaver& saver, const SyncSource& source, const std::string& name);

    const RunOptions options;
    const std::string booksetPath;
    const std::string backupFolder;
    RunHost* host;
    std::vector<SyncSource> sources;
    std::unique_ptr<BookmarkNode> tree;
    bool completed = false;
    // Something could not be read, written or backed up; the run still went on.
    bool failures = false;
    // A source of this run could not be read: it would make every bookmark it holds look
    // deleted, so no missing link is deleted.
    bool sourceUnreadable = false;
    // Sources whose import failed in this run: not overwritten by the export.
    std::vector<bool> importFailed;
    // While sightings are counted: the Bookset's nodes in ascending order of their identities
    // (trackedIdentities), each with the sightings already put down to a source and the number
    // of sources read so far whose record holds it.
    struct TrackedNode {
        BookmarkNode* node;
        int32_t attributed;
        int32_t holders;
    };
    std::vector<TrackedNode> trackedNodes;
    std::vector<uint64_t> trackedIdentities;
};
