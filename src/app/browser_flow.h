// BrowserFlow: adding browsers (wizard, registration, purge, first import) and removing one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/browser_entry.h"
#include "app/new_browser.h"

class SettingsSession;

// What the flows ask of whoever shows them: the configuration frame with its wizard and message
// boxes, the console front-end on a terminal, a test from a script. Called on the flow's thread.
class BrowserFlowHost {
public:
    virtual ~BrowserFlowHost() = default;

    // Runs the add-browser wizard (starting at its Welcome page when `first`) over the
    // registered `browsers`. True, with `result` filled and every check passed, when the user
    // finished it; false when it was cancelled.
    virtual bool RunWizard(bool first, const BrowserList& browsers, NewBrowser& result) = 0;

    // A question with the buttons Yes and No and the question icon; true for Yes.
    virtual bool AskYesNo(const std::string& question, const std::string& caption) = 0;

    // An error message with the OK button and the error icon, caption "Corvonest".
    virtual void ShowError(const std::string& text) = 0;

    // The browser list gained `entry` as its last entry, or lost its entry `index`: the shown
    // list follows.
    virtual void BrowserAdded(const BrowserEntry& entry) = 0;
    virtual void BrowserRemoved(size_t index) = 0;
};

// The two flows over the owner's browser list and settings file. Everything it refers to is the
// owner's and must outlive it. Used on one thread (the GUI thread in the tray program).
class BrowserFlow {
public:
    // Runs the first import over the browser list in this thread; true when it reached its
    // "... completed." line.
    using FirstImport = std::function<bool()>;

    // `firstImport` must work on the same `browsers` and `settings`, whose NumBackups the purge's
    // backup copy keeps too.
    BrowserFlow(BrowserFlowHost& host, SettingsSession& session, std::string settingsFilePath,
                std::string backupFolder, const AppSettings& settings, BrowserList& browsers,
                FirstImport firstImport);
    BrowserFlow(const BrowserFlow&) = delete;
    BrowserFlow& operator=(const BrowserFlow&) = delete;

    // Adds browsers through the wizard, the first with the Welcome page, as long as the user
    // finishes the wizard and then answers Yes to "Would you like to add another browser?".
    void AddBrowsers();

    // One pass of the wizard and, when it was finished, Register(). True when a browser was added.
    bool AddBrowser(bool first);

    // Registers `browser` (whose checks passed): its section, Browsers and NextBrowserID are in
    // the settings file before anything else happens; the list and the host follow; with
    // `discard`, its current bookmarks are copied into the Backup folder and purged; a Chromium
    // profile without a Bookmarks file gets an empty one; then the first import run brings it and
    // the Bookset into step, in this thread. A purge failure is shown and the run still runs.
    // False when the settings file could not be written (the browser is registered in memory all
    // the same).
    bool Register(const NewBrowser& browser);

    // Removes the browser of row `selected` after the question; without a row, "No browser
    // selected to delete.". Its section and number leave the settings file at once (the store
    // stays open); NextBrowserID, its bookmarks, backups and the Bookset are not touched. True
    // when a browser was removed.
    bool RemoveSelectedBrowser(std::optional<size_t> selected);

    // Whether the last Register() ran its first import to its "... completed." line.
    bool FirstImportCompleted() const { return firstImportCompleted; }

private:
    BrowserFlowHost& host;
    SettingsSession& session;
    std::string settingsFilePath;
    std::string backupFolder;
    const AppSettings& settings;
    BrowserList& browsers;
    FirstImport firstImport;
    bool firstImportCompleted = false;
};

// Deletes `browser`'s current bookmarks after copying them into `backupFolder` as a backup run
// would (a new generation, `numBackups` kept): every visible entry of a Favorites folder (kept
// itself, or re-created when missing), the content of a Netscape bookmark file, which is left
// empty (replaced atomically; a symbolic link is replaced, not followed), or the bookmarks of a
// Chromium Bookmarks file or a places database, whose roots and the rest of the browser's data
// stay (written as the run writes them). Symbolic links inside the folder are deleted themselves
// and never followed; write-protected entries (no write permission for their owner) are kept and
// count as failures. When the copy fails, or a Chromium or Firefox browser holds the profile,
// nothing is deleted. Returns the message to show (translated), empty when everything went.
std::string PurgeBrowserBookmarks(const BrowserEntry& browser, const std::string& backupFolder,
                                  int numBackups);
