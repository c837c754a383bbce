// The server transfer of a run: download and merge the server's Bookset, upload the tree.
#include "sync/sync_worker.h"

bool SyncWorker::Download(std::string& error) {
    error = "The synchronisation server cannot be reached from this build.";
    return false;
}

bool SyncWorker::Upload(std::string& error) {
    error = "The synchronisation server cannot be reached from this build.";
    return false;
}
