// SyncMode: the presets that fill a worker's options for each kind of run.
#pragma once

#include <cstdint>

#include "sync/run_options.h"

enum class SyncMode { Synchronize, Import, Export, Load, ImportNewBrowser };

// The settings a preset takes values from, copied when the run is set up.
struct PresetSettings {
    bool backupOnSync = false;
    int32_t numBackups = 30;
    bool missingAsDeleted = true;
};

// The run name, sides, backup, deletion, quietness, Bookset name and thread that `mode` asks for;
// the server and the records are left empty, as the starter's business.
RunOptions ApplySyncMode(SyncMode mode, const PresetSettings& settings);
