// XDesktop: what the window tests need of the X display: a system tray, windows found by name,
// clicks and keys through xdotool, the window manager's close request and screenshots.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One window of the display with its place on the screen.
struct XWindow {
    unsigned long id = 0;
    unsigned long parent = 0;
    std::string name;       // WM_NAME
    std::string className;  // the class part of WM_CLASS
    std::string type;       // _NET_WM_WINDOW_TYPE, as an atom name
    int x = 0;              // on the root window
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;  // mapped, and every ancestor too
    bool overrideRedirect = false;

    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

// Every window of the display ($DISPLAY), parents before their children.
std::vector<XWindow> ListWindows();

// The first viewable window for which `wanted` holds, if any.
std::optional<XWindow> FindWindow(const std::function<bool(const XWindow&)>& wanted);

// Polls `done` every 50 ms until it holds or `timeout` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A system tray (trayer) on the display, from construction until destruction.
class SystemTray {
public:
    SystemTray();
    SystemTray(const SystemTray&) = delete;
    SystemTray& operator=(const SystemTray&) = delete;
    ~SystemTray();

    // True once the tray has taken the display's system tray selection.
    bool Ready() const;

    // The icon that the program with the window class `className` put into the tray.
    std::optional<XWindow> Icon(const std::string& className) const;

private:
    int pid = -1;
};

// A popup menu shown on the display (an override-redirect window of a real size).
std::optional<XWindow> ShownMenu();

// Runs xdotool with `arguments`; true when it succeeded.
bool Xdotool(const std::vector<std::string>& arguments);

// Clicks `button` (1 left, 3 right) at a place of the screen, `count` times in quick succession.
bool ClickAt(int x, int y, int button = 1, int count = 1);

// Types keys (xdotool key names such as "Down" or "Return") into the window that has the focus.
bool PressKeys(const std::vector<std::string>& keys);

// Gives `window` the keyboard focus (there is no window manager to do it).
bool FocusWindow(const XWindow& window);

// Asks `window` to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool RequestClose(const XWindow& window);

// Saves the screen as `name`.png into the folder $CORVONEST_SCREENSHOTS when it is set.
void Screenshot(const std::string& name);
