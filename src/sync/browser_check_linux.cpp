// Whether a browser is running, from its processes and the desktop's window list.
#include "sync/browser_check.h"

#include <vector>

#include "platform/running_programs.h"

bool IsBrowserRunning(const std::string& appPath) {
    std::vector<ProcessId> processes = FindProcessesOfProgram(appPath);
    if (processes.empty()) {
        return false;
    }
    // Without a window list there is no telling a browser that is shutting down from one that
    // is in use; asking once too often is safer than writing under a running browser.
    return FindTopLevelWindow(processes) != WindowOwnership::No;
}
