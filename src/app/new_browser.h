// NewBrowser: what the add-browser wizard collects, and the checks each answer must pass.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_entry.h"

// One browser about to be registered, as the wizard (or the console) hands it over.
struct NewBrowser {
    BrowserType type = BrowserType::None;
    std::string appPath;   // empty for Internet Explorer
    std::string bookPath;  // "$FAVORITES$" already resolved
    std::string name;
    bool discard = false;  // "DO NOT IMPORT BROWSER'S BOOKMARKS"
};

// The outcome of one check: `passed`, or refused with `message` (translated; empty when the
// refusal needs no message, as after a cancelled choice).
struct CheckResult {
    bool passed = true;
    std::string message;
};

// Asks the user to pick one of several program files; nullopt when the choice was cancelled.
using ProgramChooser =
    std::function<std::optional<std::string>(const std::vector<std::string>& programs)>;

// Finds the program files of a kind; FindInstalledBrowsers() unless a test says otherwise.
using BrowserFinder = std::function<std::vector<std::string>(BrowserType type)>;

// The list chooser's message: "Select correct path to browser's executable:".
std::string ProgramChoiceMessage();

// Leaving the type page forward. No kind: refused with "You must select a browser to continue.".
// Internet Explorer needs no program file. A Netscape-family kind takes the one program file
// `find` gives, lets `choose` pick among several (cancelled: refused silently), or is refused
// with "Unable to locate the selected browser on this system..." when there is none. On success
// `appPath` holds the program file (unchanged for other kinds).
CheckResult CheckBrowserType(BrowserType type, const BrowserFinder& find,
                             const ProgramChooser& choose, std::string& appPath);

// Leaving the location page forward. Internet Explorer: `path` exactly "$FAVORITES$" becomes
// FavoritesFolderPath(); otherwise it must name an existing folder. Chromium: a profile folder
// becomes its Bookmarks file, which must exist, or be missing from a profile folder (one holding
// Preferences) whose browser has not saved a bookmark yet. Firefox places: a profile folder
// holding places.sqlite, or that file. Other kinds: `path` must name an existing file. Then it
// must not be the bookmarks of a registered browser (IsBookPathRegistered; a places profile
// folder and its database are the same bookmarks), and for Chromium and Firefox places the
// browser must not hold the profile (its SingletonLock or .parentlock). Each refusal carries its
// message, and leaves `path` as it was. A relative `path` that passed is made absolute against
// the working folder.
CheckResult CheckBookmarksLocation(BrowserType type, std::string& path,
                                   const BrowserList& browsers);

// Leaving the name page forward: refused when `name` is empty or already registered (letter
// case counts).
CheckResult CheckBrowserName(const std::string& name, const BrowserList& browsers);

// A browser profile found on this system, as the location page offers it.
struct BrowserProfile {
    std::string browser;   // "Google Chrome", "Brave", "Firefox", ...
    std::string profile;   // the name the browser gives it
    std::string bookPath;  // what the location page takes: the Bookmarks file, the profile folder
};

// The profiles of kind Chromium (FindChromiumProfiles) or Firefox places (FindFirefoxProfiles,
// default profiles first) of the current user; empty for other kinds. Reads files only.
std::vector<BrowserProfile> FindBrowserProfiles(BrowserType type);

// The location page's help text for `type` (translated, lines ending in CR LF); empty for kinds
// without one.
std::string BookmarksLocationHelp(BrowserType type);

// The finish page's summary: name, the kind's display name and "..." followed by the last 30
// characters of `bookPath` (all of it when shorter; a UTF-8 sequence is never cut). Translated.
std::string NewBrowserSummary(const std::string& name, BrowserType type,
                              const std::string& bookPath);

// The question asked before the finish page is left with the discard box ticked.
std::string DiscardQuestion();

namespace new_browser_internal {

// The last `count` characters of `text` (UTF-8 code points; other bytes count one each).
std::string LastCharacters(const std::string& text, size_t count);

}  // namespace new_browser_internal
