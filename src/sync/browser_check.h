// Whether a browser is running, so that a run does not write a file the browser will overwrite.
#pragma once

#include <string>

// True when a running process was started from the executable `appPath` (compared after
// resolving symbolic links) and owns a top-level window on the current display. Without a
// display, or with no window manager that lists its windows, a matching process counts as
// running. Any thread.
bool IsBrowserRunning(const std::string& appPath);

// True when a browser of the Chromium family holds the user-data folder of the profile whose
// Bookmarks file is `bookmarksPath` (the folder above the profile's, or the profile's own where
// the two are one): its SingletonLock names a live process of this host ("<host>-<pid>"), or a
// host or form that cannot be checked. A lock left by a process that has ended does not count.
// Any thread.
bool IsChromiumProfileInUse(const std::string& bookmarksPath);
