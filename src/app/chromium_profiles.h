// Finding the profiles of the Chromium-family browsers of the current user.
#pragma once

#include <string>
#include <vector>

// One profile of a Chromium-family browser: what the add-browser wizard offers for Chromium.
struct ChromiumProfile {
    std::string browser;         // "Google Chrome", "Chromium", "Brave", ... "(Flatpak)" added
    std::string profileName;     // the name the browser shows ("Person 1"), else the folder's
    std::string userDataFolder;  // the folder holding the browser's SingletonLock
    std::string bookmarksPath;   // the profile's Bookmarks file, which may not exist yet
};

// The profiles of every user-data folder found, browser by browser in a fixed order (Chrome,
// Chrome Beta and Dev, Chromium, Brave, Vivaldi, Edge and its Beta and Dev, Opera; then Snap and
// Flatpak installs). User-data folders are looked for below $CHROME_CONFIG_HOME, else the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), below ~/snap and ~/.var/app. The
// profiles of a folder are those its "Local State" lists under profile.info_cache, in that order,
// whose folders exist; without a readable list, "Default" and the "Profile N" folders that hold a
// Bookmarks file. A folder that is itself the profile (Opera) gives one profile. Reads files only;
// reports nothing.
std::vector<ChromiumProfile> FindChromiumProfiles();
