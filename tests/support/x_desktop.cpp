// XDesktop: what the window tests need of the X display: a system tray, windows found by name,
// clicks and keys through xdotool, the window manager's close request and screenshots.
#include "support/x_desktop.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared for posix_spawnp in Run, which hands the test process's own environment, DISPLAY
// included, to xdotool and import.
extern char** environ;

namespace {

// Windows come and go while they are listed; such errors only mean "gone".
int IgnoreErrors(Display*, XErrorEvent*) {
    // Returning 0 makes Xlib carry on instead of running its default handler, which ends the
    // process; the failing call then only returns its failure, as XGetWindowAttributes does in
    // Collect for a window that has just gone.
    return 0;
}

// Opens the display named by $DISPLAY for one use and closes it when destroyed; display stays null
// when no display can be opened, and every user here checks that first. The error handler it sets
// applies to the whole process.
class Connection {
public:
    Connection() : display(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreErrors); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    Display* display;
};

// Reads at most one long of _NET_WM_WINDOW_TYPE as an atom and returns that atom's name, so a
// window listing several types reports only its first; the result is empty when the property is
// missing, of another type or unreadable.
std::string WindowType(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr && count == 1) {
        // The count == 1 test above guarantees one atom behind data before it is read here.
        char* atomName = XGetAtomName(display, *reinterpret_cast<Atom*>(data));
        if (atomName != nullptr) {
            name = atomName;
            XFree(atomName);
        }
    }
    // data can be set even when the checks above fail, so it is freed on every path.
    if (data != nullptr) {
        XFree(data);
    }
    return name;
}

// Walks the tree depth first and appends each window before its children, which gives ListWindows
// its parents-first order; the root gets parent 0. A window whose attributes can no longer be read
// is skipped together with its whole subtree.
void Collect(Display* display, Window window, Window parent, std::vector<XWindow>& windows) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return;
    }
    XWindow found;
    found.id = window;
    found.parent = parent;
    found.width = attributes.width;
    found.height = attributes.height;
    found.viewable = attributes.map_state == IsViewable;
    found.overrideRedirect = attributes.override_redirect != 0;
    Window child = 0;
    // Translating the window's own origin to the root gives its absolute place on the screen; the
    // child window reported back is not used.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &found.x, &found.y,
                          &child);
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        found.name = name;
        XFree(name);
    }
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) != 0) {
        // Only the class part is kept, but both strings Xlib allocated are freed.
        found.className = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    found.type = WindowType(display, window);
    windows.push_back(found);

    Window root = 0;
    Window itsParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &itsParent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            Collect(display, children[i], window, windows);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
}

// Spawns `command`, found through PATH, with stdout sent to /dev/null and stderr left as it is,
// then waits for it; true only for a normal exit with status 0, false when it cannot start, fails
// or dies by a signal. The argv pointers point into `command`, which outlives the spawn.
bool Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<XWindow> ListWindows() {
    std::vector<XWindow> windows;
    Connection connection;
    if (connection.display != nullptr) {
        // Grabbing the server holds back other clients' requests during the walk, so windows are
        // not created, moved or destroyed half-way through the listing.
        XGrabServer(connection.display);
        Collect(connection.display, DefaultRootWindow(connection.display), 0, windows);
        XUngrabServer(connection.display);
    }
    return windows;
}

std::optional<XWindow> FindWindow(const std::function<bool(const XWindow&)>& wanted) {
    for (const XWindow& window : ListWindows()) {
        // The viewable test runs before `wanted`, so predicates never see unmapped windows; the
        // first match is taken in the parents-first order of ListWindows.
        if (window.viewable && wanted(window)) {
            return window;
        }
    }
    return std::nullopt;
}

// `done` is checked before the deadline, so a condition that already holds returns true at once
// even with a zero timeout; otherwise it sleeps 50 ms between checks, about 400 checks for the
// default 20 seconds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

SystemTray::SystemTray() {
    // In the child, PR_SET_PDEATHSIG kills trayer when the test process dies, its output goes to
    // /dev/null, and 127 is the exit status when trayer cannot be run. The parent does not wait
    // for the tray; tests poll Ready. If fork fails, pid is negative and the destructor does
    // nothing.
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, 1);
        dup2(nothing, 2);
        execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
               "--width", "100", "--heighttype", "pixel", "--height", "24", nullptr);
        _exit(127);
    }
}

SystemTray::~SystemTray() {
    if (pid > 0) {
        // Reaping after SIGTERM keeps the ended tray from staying a zombie until the test program
        // exits.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool SystemTray::Ready() const {
    Connection connection;
    if (connection.display == nullptr) {
        return false;
    }
    // The selection name carries the screen number, so on screen 0 it is "_NET_SYSTEM_TRAY_S0"; it
    // has an owner once a tray manager has claimed it.
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(connection.display));
    const Atom atom = XInternAtom(connection.display, selection.c_str(), False);
    return XGetSelectionOwner(connection.display, atom) != None;
}

std::optional<XWindow> SystemTray::Icon(const std::string& className) const {
    const std::vector<XWindow> windows = ListWindows();
    // The pointers point into `windows`, which is not changed again, so they stay valid for the
    // walk below.
    std::map<unsigned long, const XWindow*> byId;
    for (const XWindow& window : windows) {
        byId[window.id] = &window;
    }
    for (const XWindow& window : windows) {
        if (!window.viewable || window.className != className) {
            continue;
        }
        // Climbs from the candidate through its ancestors by id until one has the class "trayer";
        // the climb ends at the root, whose parent 0 is not a listed id. A viewable window of the
        // right class outside the tray is passed over.
        for (auto up = byId.find(window.parent); up != byId.end();
             up = byId.find(up->second->parent)) {
            if (up->second->className == "trayer") {
                return window;
            }
        }
    }
    return std::nullopt;
}

std::optional<XWindow> ShownMenu() {
    return FindWindow([](const XWindow& window) {
        return window.overrideRedirect && window.type == "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    });
}

bool Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Run(command);
}

bool ClickAt(int x, int y, int button, int count) {
    // Moves the pointer first, then clicks `count` times 60 ms apart; count 2 gives two clicks 60
    // ms apart at the same place.
    return Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                    std::to_string(count), "--delay", "60", std::to_string(button)});
}

bool PressKeys(const std::vector<std::string>& keys) {
    // Each key waits 150 ms after the one before.
    std::vector<std::string> arguments = {"key", "--delay", "150"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Xdotool(arguments);
}

bool FocusWindow(const XWindow& window) {
    // --sync makes xdotool return only once the focus has moved.
    return Xdotool({"windowfocus", "--sync", std::to_string(window.id)});
}

bool RequestClose(const XWindow& window) {
    Connection connection;
    if (connection.display == nullptr) {
        return false;
    }
    // The client message carries WM_DELETE_WINDOW as its first 32-bit datum under WM_PROTOCOLS;
    // with no event mask, X delivers it to the client that created the window. XFlush pushes it
    // out before the connection closes.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection.display, window.id, False, NoEventMask, &event) != 0;
    XFlush(connection.display);
    return sent;
}

void Screenshot(const std::string& name) {
    // An unset or empty variable turns screenshots off; ImageMagick's import captures the root
    // window, and a failed capture is not reported.
    const char* folder = std::getenv("CORVONEST_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0') {
        Run({"import", "-window", "root", std::string(folder) + "/" + name + ".png"});
    }
}
