// What runs killed in the middle of a write left behind, removed when the next run starts.
#pragma once

#include <string>
#include <vector>

#include "sync/sync_source.h"

// Removes the stale temporaries of earlier runs (see RemoveStaleTemporaries) from every folder a
// run over `sources` writes: the profile folder (the Bookset's) with its sub-folders, the backup
// folder with its source folders, the folder of each bookmark file and each Favorites folder with
// its sub-folders. Only what was last changed before the call is taken, so call it as a run starts.
void RemoveRunLeftovers(const std::string& booksetPath, const std::string& backupFolder,
                        const std::vector<SyncSource>& sources);
