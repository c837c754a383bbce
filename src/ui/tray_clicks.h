// TrayClicks: tells the tray icon's single left click from its double click and its right click.
#pragma once

#include <cstdint>

// The toolkit reports every press of the left button on the tray icon and nothing else (no
// release, no double click of its own), so the tray keeps the time itself. A single click
// opens the web links menu after a delay, unless a double click (two presses within the
// desktop's double-click time) or a right click came in the meantime; a second press inside
// the delay that is no double click is ignored, so that two slow clicks act as one.
class TrayClicks {
public:
    enum class Press {
        StartDelay,   // a single click: start the delay, then ask DelayEnded()
        Ignore,       // nothing to do
        DoubleClick,  // synchronise
    };

    explicit TrayClicks(int64_t doubleClickMilliseconds)
        : doubleClickMilliseconds(doubleClickMilliseconds) {}

    // The left button went down at `now` (milliseconds of any steady clock).
    Press LeftPress(int64_t now);

    // The right button went down: the pending single click is dropped and the delay ends.
    void RightPress();

    // The delay of the last single click ended; true when its menu is still wanted.
    bool DelayEnded();

    bool DelayRunning() const { return delayRunning; }

private:
    int64_t doubleClickMilliseconds;
    bool hasLastPress = false;
    int64_t lastPress = 0;
    bool delayRunning = false;
    bool pendingClick = false;
};
