// FirefoxProfile: the Firefox profiles of the current user, found through profiles.ini.
#pragma once

#include <string>
#include <vector>

struct FirefoxProfile {
    std::string name;  // the profile's name in profiles.ini
    std::string path;  // the profile folder, absolute
    bool isDefault = false;
};

// The profiles that hold a places.sqlite, for the add-browser wizard to offer: from the
// profiles.ini (and installs.ini) of every Firefox home of the user: ~/.config/mozilla/firefox
// (or under $XDG_CONFIG_HOME), ~/.mozilla/firefox, the Snap and the Flatpak one. Default profiles
// come first: those an install names in installs.ini or in an [Install...] section, or, when no
// install names one, the one marked Default=1. A folder reached twice is listed once. Reports
// nothing; missing or broken files give fewer profiles.
std::vector<FirefoxProfile> FindFirefoxProfiles();

namespace firefox_profiles_internal {

// The profiles of one Firefox home folder, in the order above.
std::vector<FirefoxProfile> FirefoxProfilesIn(const std::string& home);

}  // namespace firefox_profiles_internal
