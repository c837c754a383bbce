// FirefoxProfile: the Firefox profiles of the current user, found through profiles.ini.
#include "app/firefox_profiles.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/user_folders.h"

namespace {

// weakly_canonical resolves links and "." or ".." parts as far as the path exists. On error the
// text is kept, so such paths are compared as written.
std::string CanonicalPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace

namespace firefox_profiles_internal {

std::vector<FirefoxProfile> FirefoxProfilesIn(const std::string& home) {
    const IniFile profiles = IniFile::Load(JoinPath(home, "profiles.ini"));
    const IniFile installs = IniFile::Load(JoinPath(home, "installs.ini"));

    // What each install starts with wins over the older Default=1 mark.
    std::set<std::string> installDefaults;
    // Every section of installs.ini counts as an install. In profiles.ini only sections whose name
    // starts with "install", in any case, count. Their Default value is later compared with a
    // profile's Path as written.
    for (const IniFile* file : {&profiles, &installs}) {
        for (const std::string& section : file->SectionNames()) {
            const bool install = file == &installs || StartsWithIgnoringCase(section, "install");
            const auto chosen = file->Get(section, "Default");
            if (install && chosen && !chosen->empty()) {
                installDefaults.insert(*chosen);
            }
        }
    }

    std::vector<FirefoxProfile> found;
    for (const std::string& section : profiles.SectionNames()) {
        const auto folder = profiles.Get(section, "Path");
        // Only sections named "profile..." in any case, with a non-empty Path, describe a profile.
        if (!StartsWithIgnoringCase(section, "profile") || !folder || folder->empty()) {
            continue;
        }
        // A missing IsRelative counts as relative; only "0" makes Path absolute.
        const bool relative = profiles.Get(section, "IsRelative").value_or("1") != "0";
        FirefoxProfile profile;
        profile.name = profiles.Get(section, "Name").value_or(*folder);
        profile.path = relative ? JoinPath(home, *folder) : *folder;
        // Once any install names a default, Default=1 marks are ignored. A profile is then default
        // only when an install's value equals its Path text exactly.
        profile.isDefault = installDefaults.empty()
                                ? profiles.Get(section, "Default").value_or("") == "1"
                                : installDefaults.count(*folder) > 0;
        if (IsFile(JoinPath(profile.path, "places.sqlite"))) {
            found.push_back(std::move(profile));
        }
    }
    // Defaults move to the front while each group keeps the file's order.
    std::stable_partition(found.begin(), found.end(),
                          [](const FirefoxProfile& profile) { return profile.isDefault; });
    return found;
}

}  // namespace firefox_profiles_internal

std::vector<FirefoxProfile> FindFirefoxProfiles() {
    const std::string home = HomeFolder();
    // Without a home folder nothing is searched, not even the configuration folder.
    if (home.empty()) {
        return {};
    }
    const std::string homes[] = {
        JoinPath(ConfigFolder(), "mozilla/firefox"),
        JoinPath(home, ".mozilla/firefox"),
        JoinPath(home, "snap/firefox/common/.mozilla/firefox"),
        JoinPath(home, ".var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
    std::vector<FirefoxProfile> all;
    std::set<std::string> seen;
    for (const std::string& folder : homes) {
        for (FirefoxProfile& profile : firefox_profiles_internal::FirefoxProfilesIn(folder)) {
            // A profile reached from two homes is kept from the first one in the homes' order.
            if (seen.insert(CanonicalPath(profile.path)).second) {
                all.push_back(std::move(profile));
            }
        }
    }
    // Partitioned again because each home's defaults came first only within that home.
    std::stable_partition(all.begin(), all.end(),
                          [](const FirefoxProfile& profile) { return profile.isDefault; });
    return all;
}
