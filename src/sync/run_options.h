// RunOptions: what one run does, decided before it starts.
#pragma once

#include <string>

#include "sync/server_transfer.h"

// A SyncMode preset (ApplySyncMode) decides the run's name, sides, backup, deletion, quietness,
// Bookset name and thread; whoever starts the run adds the server and the records. The run takes
// a copy and never changes it.
struct RunOptions {
    // Opens and closes the run's log block: "<runName> started." ... "<runName> completed.".
    std::string runName = "Synchronization";
    // The name written into the Bookset file and into the run's other Bookset files; empty: none.
    std::string booksetName;
    // The sources (and the server) are merged into the tree, and the Bookset saved afterwards.
    bool importSide = false;
    // The tree is written to the Favorites folders, the server and the bookmark files.
    bool exportSide = false;
    // Every source is copied into the backup folder first; `numBackups` copies are kept.
    bool backupFirst = true;
    int numBackups = 30;
    // Links that a source held and no longer holds are deleted, unless a source was unreadable.
    bool deleteMissing = false;
    // Nothing is logged and nothing reported as a problem.
    bool quiet = false;
    // The starter calls Run() itself instead of starting a thread; such a run cannot be stopped.
    bool inCallerThread = false;
    // The server transfer; none when `server.bookSetId` is below 1.
    ServerOptions server;
    // Where the run keeps what each source held after its last successful write (SourceRecord);
    // empty for runs that keep no records, whose sources then count nothing as deleted.
    std::string recordFolder;
    // The server's copy as its record names it: the server, user and Bookset number, never the
    // password.
    std::string serverRecordPath;
};
