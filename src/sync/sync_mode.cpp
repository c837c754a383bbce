// SyncMode: the presets that fill a run's options for each kind of run.
#include "sync/sync_mode.h"

RunOptions ApplySyncMode(SyncMode mode, const PresetSettings& settings) {
    RunOptions options;
    options.backupFirst = false;
    switch (mode) {
        case SyncMode::Synchronize:
            // "Syncronize" as logs have always had it: users and tools search the logs for it.
            options.runName = "Syncronize";
            options.importSide = options.exportSide = true;
            options.backupFirst = settings.backupOnSync;
            options.numBackups = settings.numBackups;
            options.deleteMissing = settings.missingAsDeleted;
            options.booksetName = "default";
            break;
        case SyncMode::Import:
            options.runName = "Import";
            options.importSide = true;
            options.backupFirst = settings.backupOnSync;
            options.numBackups = settings.numBackups;
            break;
        case SyncMode::Export:
            options.runName = "Export";
            options.exportSide = true;
            break;
        case SyncMode::Load:
            options.runName = "Loading";
            options.quiet = true;
            options.inCallerThread = true;
            options.booksetName = "default";
            break;
        case SyncMode::ImportNewBrowser:
            options.runName = "Import new browser";
            options.importSide = options.exportSide = true;
            options.inCallerThread = true;
            options.booksetName = "default";
            break;
    }
    return options;
}
