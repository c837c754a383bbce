// Backups of the browsers' bookmarks, made before a run reads them, kept by generation.
#pragma once

#include <functional>
#include <string>

#include "bookmarks/browser_type.h"

// Registers the generation `stamp` in `backupRoot`/backup.log (oldest first, one per line)
// and removes the oldest generations from every source folder until at most `numBackups`
// remain. `backupRoot` is created when missing. A line of backup.log that is not a plain file
// name, or that names a generation without any copy (a run killed before its first copy was
// complete), is dropped without touching anything. backup.log is replaced atomically; when it
// cannot be written, `showMessage` gets "This sucks!" and the result is false.
bool BackupAll(const std::string& backupRoot, const std::string& stamp, int numBackups,
               const std::function<void(const std::string&)>& showMessage);

// The name of a generation made now: the local time as "2024-01-31 09-05-07 PM".
std::string BackupStamp();

// Copies one source into its folder `backupRoot`/`name` under `stamp`: a Netscape bookmark
// file (IsNetscapeKind) to "<stamp>.html", a Chromium Bookmarks file to "<stamp>.json", a
// Favorites folder (InternetExplorer, "$FAVORITES$" resolved) to the folder "<stamp>", Firefox's
// places database (FirefoxPlaces) through SQLite's backup to "<stamp>.sqlite"; names already
// taken get " 2", " 3", ... Other kinds log "Unable to detect the browser type." through `log`.
// `name` is made a plain, visible folder name first ("/", NUL and leading dots dropped, "_" when
// nothing is left), so the copy stays inside `backupRoot`. A copy is built under a hidden
// temporary name and takes its real name only when complete, so a run killed meanwhile leaves no
// partial generation. A bookmark file is copied only as ReadWholeFile() would read it (a regular
// file within the size limit). A file (a shortcut too) holding the same bytes as its copy in the
// latest earlier generation listed in backup.log becomes a further name of that copy (a hard
// link), so an unchanged source costs no space; where no link can be made it is copied. False when
// a source that exists could not be copied; true when the copy was made and when there was nothing
// to copy (a missing bookmark file, another kind).
bool BackupSource(const std::string& backupRoot, BrowserType kind, const std::string& path,
                  const std::string& name, const std::string& stamp,
                  const std::function<void(const std::string&)>& log);
