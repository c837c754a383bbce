// CorvoApp: the tray program's application object, from start-up to exit.
#pragma once

#include <wx/app.h>

#include "app/profile.h"
#include "app/settings_session.h"
#include "platform/instance_lock.h"

class CorvoConfigFrame;

// One copy runs per user. Start-up takes the single-instance lock, resolves the profile, creates
// the configuration frame hidden (with the tray icon), loads the settings, makes the first run
// and shows what was asked for; the program then lives in the toolkit's message loop until the
// frame is closed. GUI thread.
class CorvoApp : public wxApp {
public:
    // Starts the toolkit on X11 unless the user chose otherwise.
    bool Initialize(int& argc, wxChar** argv) override;

    // False (the process ends without a word) when another copy runs for this user.
    bool OnInit() override;

    // Closes the settings store if still open and releases the single-instance lock.
    int OnExit() override;

    // The configuration frame: set during start-up, null again from the moment it starts
    // closing.
    CorvoConfigFrame* frame = nullptr;

private:
    InstanceLock instanceLock;
    Profile profile;
    SettingsSession store;
};

// The running CorvoApp, or null when the application object is another one (as in tests).
CorvoApp* RunningCorvoApp();
