// SyncMode: the presets that fill a worker's options for each kind of run.
#include "sync/sync_mode.h"

#include "sync/sync_worker.h"

void ApplySyncMode(SyncWorker& worker, SyncMode mode, const PresetSettings& settings) {
    worker.backupFirst = false;
    worker.numBackups = 30;
    worker.deleteMissing = false;
    worker.quiet = false;
    worker.inCallerThread = false;
    switch (mode) {
        case SyncMode::Synchronize:
            worker.runName = "Syncronize";
            worker.importSide = worker.exportSide = true;
            worker.backupFirst = settings.backupOnSync;
            worker.numBackups = settings.numBackups;
            worker.deleteMissing = settings.missingAsDeleted;
            worker.booksetName = "default";
            break;
        case SyncMode::Import:
            worker.runName = "Import";
            worker.importSide = true;
            worker.exportSide = false;
            worker.backupFirst = settings.backupOnSync;
            worker.numBackups = settings.numBackups;
            worker.booksetName.clear();
            break;
        case SyncMode::Export:
            worker.runName = "Export";
            worker.importSide = false;
            worker.exportSide = true;
            worker.booksetName.clear();
            break;
        case SyncMode::Load:
            worker.runName = "Loading";
            worker.importSide = worker.exportSide = false;
            worker.quiet = true;
            worker.inCallerThread = true;
            worker.booksetName = "default";
            break;
        case SyncMode::ImportNewBrowser:
            worker.runName = "Import new browser";
            worker.importSide = worker.exportSide = true;
            worker.inCallerThread = true;
            worker.booksetName = "default";
            break;
    }
}
