// Whether a browser is running, from its processes and the desktop's window list.
#include "sync/browser_check.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/file_system.h"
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

namespace {

// Whether the SingletonLock in `folder` holds it; see IsChromiumProfileInUse.
bool LockHeld(const std::string& folder) {
    const std::string lock = JoinPath(folder, "SingletonLock");
    char target[512];
    const ssize_t length = readlink(lock.c_str(), target, sizeof target);
    if (length < 0) {
        // No lock (or a plain file, which no browser leaves): nobody holds the profile.
        return errno != ENOENT && errno != EINVAL && errno != ENOTDIR;
    }
    const std::string_view owner(target, static_cast<size_t>(length));
    const size_t dash = owner.rfind('-');
    long pid = 0;
    if (dash == std::string_view::npos ||
        std::from_chars(owner.data() + dash + 1, owner.data() + owner.size(), pid).ptr !=
            owner.data() + owner.size() ||
        pid <= 0) {
        return true;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || owner.substr(0, dash) != host) {
        // Another computer sharing this home may be running it; there is no asking it.
        return true;
    }
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool IsChromiumProfileInUse(const std::string& bookmarksPath) {
    // Opera keeps its one profile in the user-data folder itself.
    const std::string profile = FolderOf(bookmarksPath);
    return LockHeld(FolderOf(profile)) || LockHeld(profile);
}
