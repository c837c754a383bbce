// Whether a browser is running, so that a run does not write a file the browser will overwrite.
#pragma once

#include <string>

// True when a running process was started from the executable `appPath` (compared after
// resolving symbolic links) and owns a top-level window on the current display. Without a
// display, or with no window manager that lists its windows, a matching process counts as
// running. Any thread.
bool IsBrowserRunning(const std::string& appPath);
