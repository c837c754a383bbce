// Backups of the browsers' bookmarks, made before a run reads them, kept by generation.
#pragma once

#include <functional>
#include <string>

// Registers the generation `stamp` in `backupRoot`/backup.log (oldest first, one per line)
// and removes the oldest generations from every source folder until at most `numBackups`
// remain. `backupRoot` is created when missing. A line of backup.log that is not a plain file
// name is dropped without touching anything. backup.log is replaced atomically; when it cannot
// be written, `showMessage` gets "This sucks!" and the result is false.
bool BackupAll(const std::string& backupRoot, const std::string& stamp, int numBackups,
               const std::function<void(const std::string&)>& showMessage);

// The name of a generation made now: the local time as "2024-01-31 09-05-07 PM".
std::string BackupStamp();

// Copies one source into its folder `backupRoot`/`name` under `stamp`: a Netscape bookmark
// file (kinds 2, 6, 7, 8) to "<stamp>.html", a Favorites folder (kind 1, "$FAVORITES$"
// resolved) to the folder "<stamp>"; names already taken get " 2", " 3", ... Other kinds log
// "Unable to detect the browser type." through `log`. `name` is made a plain, visible folder
// name first ("/", NUL and leading dots dropped, "_" when nothing is left), so the copy stays
// inside `backupRoot`. True when the whole source was copied; a failed copy is not reported.
bool BackupSource(const std::string& backupRoot, int kind, const std::string& path,
                  const std::string& name, const std::string& stamp,
                  const std::function<void(const std::string&)>& log);
