// Running processes of a program file, and whether they show windows on the desktop.
#pragma once

#include <string>
#include <vector>

using ProcessId = long;

// The running processes of the current user that were started from the program file
// `programPath`: those whose executable, or whose first argument when it holds a "/" (taken
// relative to the process's working folder), is the same file as `programPath`, symbolic links
// resolved. Processes whose details cannot be read are left out. Empty when `programPath` names
// no file. Any thread.
std::vector<ProcessId> FindProcessesOfProgram(const std::string& programPath);

enum class WindowOwnership { Yes, No, Unknown };

// Whether one of `processes` owns a top-level window that the window manager lists on the
// current display ($DISPLAY). Unknown when no display can be opened or the window manager lists
// no windows (it does not follow the extended window manager hints). Opens and closes its own
// display connection on every call. Any thread; calls are serialised.
WindowOwnership FindTopLevelWindow(const std::vector<ProcessId>& processes);
