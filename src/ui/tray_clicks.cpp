// TrayClicks: tells the tray icon's single left click from its double click and its right click.
#include "ui/tray_clicks.h"

TrayClicks::Press TrayClicks::LeftPress(int64_t now) {
    if (hasLastPress && now - lastPress <= doubleClickMilliseconds) {
        // A third quick press starts no second double click.
        hasLastPress = false;
        pendingClick = false;
        return Press::DoubleClick;
    }
    hasLastPress = true;
    lastPress = now;
    if (delayRunning) {
        return Press::Ignore;
    }
    delayRunning = true;
    pendingClick = true;
    return Press::StartDelay;
}

void TrayClicks::RightPress() {
    delayRunning = false;
    pendingClick = false;
    hasLastPress = false;
}

bool TrayClicks::DelayEnded() {
    delayRunning = false;
    const bool wanted = pendingClick;
    pendingClick = false;
    return wanted;
}
