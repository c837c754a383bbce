// SyncMode: the presets that fill a worker's options for each kind of run.
#pragma once

#include <cstdint>

class SyncWorker;

enum class SyncMode { Synchronize, Import, Export, Load, ImportNewBrowser };

// The settings a preset takes values from, copied when the run is set up.
struct PresetSettings {
    bool backupOnSync = false;
    int32_t numBackups = 30;
    bool missingAsDeleted = true;
};

// Sets the run name, sides, backup, deletion, quietness, Bookset name and thread of `worker` as
// `mode` asks. Sources and the server fields are the starter's business.
void ApplySyncMode(SyncWorker& worker, SyncMode mode, const PresetSettings& settings);
