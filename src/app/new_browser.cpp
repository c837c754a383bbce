// NewBrowser: the add-browser wizard's checks, help texts and summary.
#include "app/new_browser.h"

#include <filesystem>
#include <system_error>

#include "app/browser_list.h"
#include "app/browser_type_table.h"
#include "app/chromium_profiles.h"
#include "app/firefox_profiles.h"
#include "bookmarks/favorites_folder.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"
#include "platform/translation.h"
#include "sync/browser_check.h"

namespace {

constexpr char kChromiumBookmarks[] = "Bookmarks";

// An empty message stays empty instead of being translated, giving a refusal with no text, as when
// the program chooser is cancelled.
CheckResult Refused(const char* message) {
    return {false, message[0] == '\0' ? std::string() : Translated(message)};
}

// A Bookmarks file a Chromium-family browser has not written yet: the browser saves it with its
// first bookmark, into a profile folder that already holds its Preferences.
bool IsUnwrittenChromiumFile(const std::string& path) {
    // For example, with Default/Bookmarks missing but Default/Preferences present,
    // Default/Bookmarks passes. A missing file with another name, or one with no Preferences
    // beside it, does not.
    return FileNameOf(path) == kChromiumBookmarks && !PathExists(path) &&
           IsFile(JoinPath(FolderOf(path), "Preferences"));
}

// Whether `path`, of the kind given, exists as the wizard wants it; when it does, the profile
// folder of a Chromium browser becomes its Bookmarks file.
CheckResult CheckExists(BrowserType type, std::string& path) {
    // The Internet Explorer placeholder is rewritten in the caller's string. Mozilla, the Netscape
    // kinds, Firefox and every kind without its own case fall to the default and need an existing
    // file.
    switch (type) {
        case BrowserType::InternetExplorer:
            // The placeholder is replaced by the default folder without checking that it exists.
            if (path == kFavoritesPlaceholder) {
                path = FavoritesFolderPath();
            } else if (path.empty() || !FolderExists(path)) {
                return Refused("The specified favorites folder does not exist.");
            }
            return {};
        case BrowserType::Chromium: {
            // A folder is taken as a profile folder and its Bookmarks file is checked; any other
            // path is checked as the file itself.
            const std::string file = FolderExists(path) ? JoinPath(path, kChromiumBookmarks) : path;
            if (!IsFile(file) && !IsUnwrittenChromiumFile(file)) {
                return Refused("The specified Bookmarks file does not exist.");
            }
            path = file;
            return {};
        }
        case BrowserType::FirefoxPlaces:
            // The path is kept as given; only the file PlacesDatabasePath derives from it must
            // exist.
            if (path.empty() || !IsFile(PlacesDatabasePath(path))) {
                return Refused("The specified places.sqlite file does not exist.");
            }
            return {};
        default:
            if (!IsFile(path)) {
                return Refused("The specified bookmarks.html file does not exist.");
            }
            return {};
    }
}

}  // namespace

namespace new_browser_internal {

// Counts UTF-8 characters, not bytes, from the end. A count of zero gives an empty text, and a
// count beyond the text's length gives all of it. For example, "añb" (bytes 61 C3 B1 62) with
// count 2: the first step stops at "b", the second lands on B1, steps back to its lead byte C3 and
// starts there, giving "ñb".
std::string LastCharacters(const std::string& text, size_t count) {
    size_t start = text.size();
    for (size_t taken = 0; start > 0 && taken < count; ++taken) {
        --start;
        // Step back over continuation bytes to the start of their sequence, but never further
        // than a sequence can be long: stray continuation bytes count one each.
        size_t lead = start;
        while (lead > 0 && start - lead < 3 &&
               (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        // Only a lead byte (11xxxxxx) moves the start. When the step back ends on ASCII or a stray
        // continuation byte, the byte at start counts alone.
        if ((static_cast<unsigned char>(text[lead]) & 0xC0) == 0xC0) {
            start = lead;
        }
    }
    return text.substr(start);
}

}  // namespace new_browser_internal

std::string ProgramChoiceMessage() {
    return Translated("Select correct path to browser's executable:");
}

// Only the kinds IsNetscapeKind accepts search for a program; the others pass and leave appPath as
// it was. A single program found is taken directly, and several go to the chooser.
CheckResult CheckBrowserType(BrowserType type, const BrowserFinder& find,
                             const ProgramChooser& choose, std::string& appPath) {
    if (type == BrowserType::None) {
        return Refused("You must select a browser to continue.");
    }
    if (!IsNetscapeKind(type)) {
        return {};
    }
    const std::vector<std::string> programs = find(type);
    if (programs.empty()) {
        return Refused(
            "Unable to locate the selected browser on this system.\r\n\r\nPlease verify the "
            "browser is installed then try again.");
    }
    if (programs.size() == 1) {
        appPath = programs.front();
        return {};
    }
    std::optional<std::string> chosen = choose(programs);
    if (!chosen) {
        // A cancelled choice refuses with empty text, which Refused leaves untranslated.
        return Refused("");
    }
    appPath = *chosen;
    return {};
}

CheckResult CheckBookmarksLocation(BrowserType type, std::string& path,
                                   const BrowserList& browsers) {
    // Checks run on a copy, so the caller's path changes only when every check passes. CheckExists
    // must run first because it turns a folder or the placeholder into the path that is then
    // compared and tested for locks.
    std::string checked = path;
    const CheckResult exists = CheckExists(type, checked);
    if (!exists.passed) {
        return exists;
    }
    const bool places = type == BrowserType::FirefoxPlaces;
    // For places, the path compared with registered ones is the database PlacesDatabasePath
    // derives, not the text typed.
    if (IsBookPathRegistered(browsers, places ? PlacesDatabasePath(checked) : checked)) {
        return Refused("The specified bookmarks are already synchronized with Corvonest.");
    }
    if (!checked.empty() && checked.front() != '/') {
        // Runs start from other working folders than the one the path was typed in.
        std::error_code error;
        // Resolved against the current working folder; on error the relative path is kept.
        const std::filesystem::path absolute = std::filesystem::absolute(checked, error);
        if (!error) {
            checked = absolute.string();
        }
    }
    // Only Chromium and places check for a running browser; the other kinds pass whatever their
    // browser is doing.
    if ((type == BrowserType::Chromium && IsChromiumProfileInUse(checked)) ||
        (places && IsPlacesProfileLocked(checked))) {
        return Refused(
            "The browser is running with these bookmarks.\r\n\r\nPlease close the browser then "
            "try again.");
    }
    path = checked;
    return {};
}

CheckResult CheckBrowserName(const std::string& name, const BrowserList& browsers) {
    if (name.empty()) {
        return Refused("No browser name was specified.");
    }
    if (!IsBrowserNameFree(browsers, name)) {
        return Refused("The specified browser name is not unique.");
    }
    return {};
}

std::vector<BrowserProfile> FindBrowserProfiles(BrowserType type) {
    // Only Chromium and FirefoxPlaces have profiles to offer, and every other kind gets an empty
    // list. A Chromium entry carries its Bookmarks file, a Firefox entry its profile folder.
    std::vector<BrowserProfile> found;
    if (type == BrowserType::Chromium) {
        for (const ChromiumProfile& profile : FindChromiumProfiles()) {
            found.push_back({profile.browser, profile.profileName, profile.bookmarksPath});
        }
    } else if (type == BrowserType::FirefoxPlaces) {
        for (const FirefoxProfile& profile : FindFirefoxProfiles()) {
            found.push_back({"Firefox", profile.name, profile.path});
        }
    }
    return found;
}

std::string BookmarksLocationHelp(BrowserType type) {
    // The texts break lines with \r\n. Opera, BooksetFile and any kind without a case get an empty
    // help text.
    switch (type) {
        case BrowserType::InternetExplorer:
            return Translated(
                "Click 'Browse' above to browse to the location of the\r\n"
                "browser's Favorites folder.\r\n\r\n"
                "On Linux, the path is usually\r\n"
                "  ~/Favorites/\r\n\r\n"
                "where ~ stands for your home folder\r\n\r\n"
                "Enter $FAVORITES$ for the path above to use the\r\n"
                "  default favorites path.");
        case BrowserType::Firefox:
            return Translated(
                "Click 'Browse' above to browse to the location of the\r\n"
                "browser's user profile then select the bookmarks\r\n"
                "file named 'bookmarks.html'\r\n\r\n"
                "On Linux, the path is usually\r\n"
                "  ~/.mozilla/firefox/<profile>/\r\n\r\n"
                "where ~ stands for your home folder and <profile>\r\n"
                "  for a name such as abcd1234.default\r\n");
        case BrowserType::Mozilla:
        case BrowserType::Netscape6:
        case BrowserType::Netscape7:
            return Translated(
                "Click 'Browse' above to browse to the location of the\r\n"
                "browser's user profile then select the bookmarks\r\n"
                "file named 'bookmarks.html'\r\n\r\n"
                "On Linux, the path is usually\r\n"
                "  ~/.mozilla/<profile>/\r\n\r\n"
                "and for SeaMonkey, Mozilla's successor,\r\n"
                "  ~/.mozilla/seamonkey/<profile>/\r\n");
        case BrowserType::Chromium:
            return Translated(
                "Choose the browser's profile in the list above, or\r\n"
                "click 'Browse' to select the file named 'Bookmarks'\r\n"
                "in the browser's profile folder, usually\r\n"
                "  ~/.config/google-chrome/Default/\r\n\r\n"
                "where google-chrome may also be chromium, vivaldi,\r\n"
                "  BraveSoftware/Brave-Browser, microsoft-edge or opera\r\n");
        case BrowserType::FirefoxPlaces:
            return Translated(
                "Choose the browser's profile in the list above, or\r\n"
                "click 'Browse' to select the database named\r\n"
                "'places.sqlite' in the browser's user profile, usually\r\n"
                "  ~/.mozilla/firefox/<profile>/\r\n\r\n"
                "or, for newer versions of Firefox,\r\n"
                "  ~/.config/mozilla/firefox/<profile>/\r\n");
        default:
            return "";
    }
}

std::string NewBrowserSummary(const std::string& name, BrowserType type,
                              const std::string& bookPath) {
    // The template is translated with its %s marks still in it, then the three values fill them in
    // order.
    std::string summary = Translated(
        "Browser bookmarks to add:\r\n   Description: %s\r\n   Browser: %s\r\n   Bookmarks: %s");
    const std::string values[] = {name, Translated(BrowserTypeDisplayName(type)),
                                  "..." + new_browser_internal::LastCharacters(bookPath, 30)};
    size_t at = 0;
    for (const std::string& value : values) {
        // Each search starts after the last inserted value, so a "%s" inside a name is not
        // replaced again. A translation with fewer marks leaves the remaining values out.
        at = summary.find("%s", at);
        if (at == std::string::npos) {
            break;
        }
        summary.replace(at, 2, value);
        // For example, a name "A%s" put in at 20 moves the search to 23, past its own mark.
        at += value.size();
    }
    return summary;
}

std::string DiscardQuestion() {
    // Unlike the other texts, it breaks its line with \n alone.
    return Translated("The browser's current bookmarks will be deleted.\nAre you sure?");
}
