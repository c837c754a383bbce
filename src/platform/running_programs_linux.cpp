// Running processes from /proc, and their top-level windows from the X window manager's list.
#include "platform/running_programs.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

bool SameFile(const std::string& path, const struct stat& target) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
           info.st_ino == target.st_ino;
}

// A first argument without "/" was looked up on PATH, not relative to the working folder, so it
// names no file by itself.
bool FirstArgumentIs(const std::string& processFolder, const struct stat& target) {
    std::string arguments;
    if (!ReadWholeFile(processFolder + "/cmdline", arguments)) {
        return false;
    }
    std::string first = arguments.substr(0, arguments.find('\0'));
    if (first.find('/') == std::string::npos) {
        return false;
    }
    return SameFile(first.front() == '/' ? first : processFolder + "/cwd/" + first, target);
}

bool IsProcessFolderName(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// X errors are reported through one handler for the whole process; a window that closes while
// it is being asked about gives BadWindow, which the default handler answers by ending the
// program. Errors of the query's own connection are ignored, all others passed on.
std::mutex queryMutex;
std::atomic<Display*> queryDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};

int IgnoreQueryErrors(Display* display, XErrorEvent* error) {
    if (display == queryDisplay.load()) {
        return 0;
    }
    XErrorHandler previous = previousHandler.load();
    return previous != nullptr ? previous(display, error) : 0;
}

// Far more windows than any desktop holds; the list is read in one request.
constexpr long kMaxListItems = 1L << 20;

// The 32-bit items of `property` on `window` when it is there with `type`.
bool ReadListProperty(Display* display, Window window, Atom property, Atom type,
                      std::vector<unsigned long>& items) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, property, 0, kMaxListItems, False, type,
                                    &actualType, &actualFormat, &count, &remaining, &data);
    bool found = status == Success && actualType == type && actualFormat == 32 && data != nullptr;
    if (found) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

WindowOwnership QueryWindows(Display* display, const std::vector<ProcessId>& processes) {
    Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    std::vector<unsigned long> windows;
    if (clientList == None ||
        !ReadListProperty(display, DefaultRootWindow(display), clientList, XA_WINDOW, windows)) {
        return WindowOwnership::Unknown;
    }
    Atom processProperty = XInternAtom(display, "_NET_WM_PID", True);
    if (processProperty == None) {
        return WindowOwnership::No;
    }
    for (unsigned long window : windows) {
        std::vector<unsigned long> owner;
        if (!ReadListProperty(display, window, processProperty, XA_CARDINAL, owner) ||
            owner.size() != 1) {
            continue;
        }
        for (ProcessId process : processes) {
            if (static_cast<unsigned long>(process) == owner[0]) {
                return WindowOwnership::Yes;
            }
        }
    }
    return WindowOwnership::No;
}

}  // namespace

std::vector<ProcessId> FindProcessesOfProgram(const std::string& programPath) {
    std::vector<ProcessId> processes;
    struct stat target;
    if (stat(programPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return processes;
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return processes;
    }
    uid_t user = geteuid();
    while (const dirent* entry = readdir(proc)) {
        if (!IsProcessFolderName(entry->d_name)) {
            continue;
        }
        std::string folder = std::string("/proc/") + entry->d_name;
        struct stat owner;
        // Another user's browser cannot hold this user's bookmark files.
        if (stat(folder.c_str(), &owner) != 0 || owner.st_uid != user) {
            continue;
        }
        if (SameFile(folder + "/exe", target) || FirstArgumentIs(folder, target)) {
            processes.push_back(std::strtol(entry->d_name, nullptr, 10));
        }
    }
    closedir(proc);
    return processes;
}

WindowOwnership FindTopLevelWindow(const std::vector<ProcessId>& processes) {
    std::lock_guard<std::mutex> lock(queryMutex);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return WindowOwnership::Unknown;
    }
    queryDisplay = display;
    previousHandler = XSetErrorHandler(IgnoreQueryErrors);
    WindowOwnership result = QueryWindows(display, processes);
    // Every error of the query arrives before the handler is put back.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler.load());
    queryDisplay = nullptr;
    return result;
}
