// Finding the profiles of the Chromium-family browsers of the current user.
#include "app/chromium_profiles.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <rapidjson/document.h>

#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace {

// A user-data folder below the configuration folder, paired with the browser name given to each
// profile found there.
struct UserDataFolder {
    std::string_view subFolder;  // below the configuration folder
    std::string_view browser;
};

// Searched in this order, which becomes the order of the profiles found.
constexpr UserDataFolder kUserDataFolders[] = {
    {"google-chrome", "Google Chrome"},
    {"google-chrome-beta", "Google Chrome Beta"},
    {"google-chrome-unstable", "Google Chrome Dev"},
    {"chromium", "Chromium"},
    {"BraveSoftware/Brave-Browser", "Brave"},
    {"vivaldi", "Vivaldi"},
    {"microsoft-edge", "Microsoft Edge"},
    {"microsoft-edge-beta", "Microsoft Edge Beta"},
    {"microsoft-edge-dev", "Microsoft Edge Dev"},
    {"opera", "Opera"},
};

// A Flatpak install: its user data lives at ~/.var/app/<appId>/config/<subFolder>, and its
// profiles are shown under browser.
struct FlatpakApp {
    std::string_view appId;
    std::string_view subFolder;
    std::string_view browser;
};

constexpr FlatpakApp kFlatpakApps[] = {
    {"com.google.Chrome", "google-chrome", "Google Chrome (Flatpak)"},
    {"org.chromium.Chromium", "chromium", "Chromium (Flatpak)"},
    {"com.brave.Browser", "BraveSoftware/Brave-Browser", "Brave (Flatpak)"},
    {"com.vivaldi.Vivaldi", "vivaldi", "Vivaldi (Flatpak)"},
    {"com.microsoft.Edge", "microsoft-edge", "Microsoft Edge (Flatpak)"},
};

// The file name of a profile's bookmarks. A user-data folder that holds it directly is taken as a
// single profile.
constexpr char kBookmarks[] = "Bookmarks";

// The profile folders and names that "Local State" lists, in its order; false when it cannot be
// read.
bool ListedProfiles(const std::string& userData,
                    std::vector<std::pair<std::string, std::string>>& profiles) {
    std::string text;
    if (!ReadWholeFile(JoinPath(userData, "Local State"), text)) {
        return false;
    }
    rapidjson::Document state;
    // The iterative parser keeps deeply nested input from growing the call stack.
    state.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    // Each level is checked before it is indexed, since rapidjson's operator[] expects the member
    // to exist; any gap means there is no list.
    if (state.HasParseError() || !state.IsObject() || !state.HasMember("profile") ||
        !state["profile"].IsObject() || !state["profile"].HasMember("info_cache") ||
        !state["profile"]["info_cache"].IsObject()) {
        return false;
    }
    // Members come in the file's order, which becomes the order of the profiles.
    for (const auto& entry : state["profile"]["info_cache"].GetObject()) {
        const std::string folder(entry.name.GetString(), entry.name.GetStringLength());
        // A listed folder is a name inside the user-data folder, never a way out of it.
        if (folder.empty() || folder == "." || folder == ".." ||
            folder.find('/') != std::string::npos) {
            continue;
        }
        // The folder name stands in when "name" is missing, is not a string, or is empty.
        std::string name = folder;
        if (entry.value.IsObject() && entry.value.HasMember("name") &&
            entry.value["name"].IsString() && entry.value["name"].GetStringLength() > 0) {
            name.assign(entry.value["name"].GetString(), entry.value["name"].GetStringLength());
        }
        profiles.emplace_back(folder, name);
    }
    // A readable file with an empty info_cache still returns true, so no profiles are found and no
    // folder scan follows.
    return true;
}

// "Default" first, then "Profile 1", "Profile 2", ... by number.
bool ProfileFolderBefore(const std::string& a, const std::string& b) {
    // Two "Default" names compare false both ways, as a strict ordering needs.
    if (a == "Default" || b == "Default") {
        return a == "Default" && b != "Default";
    }
    // Skips the eight characters of "Profile ". Only "Default" and names starting with "Profile "
    // reach the sort, so the offset stays inside the string. strtol gives 0 when there are no
    // digits. "Profile 10" against "Profile 2" compares 10 with 2 and sorts after it, unlike text
    // order; equal numbers, as in "Profile 01" and "Profile 1", fall back to text order.
    const long numberA = std::strtol(a.c_str() + 8, nullptr, 10);
    const long numberB = std::strtol(b.c_str() + 8, nullptr, 10);
    return numberA != numberB ? numberA < numberB : a < b;
}

void AddProfiles(const std::string& userData, std::string_view browser,
                 std::vector<ChromiumProfile>& found) {
    if (!FolderExists(userData)) {
        return;
    }
    // A folder holding Bookmarks itself is one profile, named "Default", and its Local State is
    // not read.
    if (IsFile(JoinPath(userData, kBookmarks))) {
        found.push_back(
            {std::string(browser), "Default", userData, JoinPath(userData, kBookmarks)});
        return;
    }
    std::vector<std::pair<std::string, std::string>> profiles;
    if (!ListedProfiles(userData, profiles)) {
        std::vector<std::string> folders;
        // The scan keeps only folders that already hold a Bookmarks file. Listed profiles below
        // need only their folder to exist.
        for (const FolderEntry& entry : ListFolderEntries(userData)) {
            if (entry.type == EntryType::Folder &&
                (entry.name == "Default" || entry.name.starts_with("Profile ")) &&
                IsFile(JoinPath(entry.path, kBookmarks))) {
                folders.push_back(entry.name);
            }
        }
        std::sort(folders.begin(), folders.end(), ProfileFolderBefore);
        for (const std::string& folder : folders) {
            profiles.emplace_back(folder, folder);
        }
    }
    for (const auto& [folder, name] : profiles) {
        const std::string path = JoinPath(userData, folder);
        if (FolderExists(path)) {
            found.push_back({std::string(browser), name, userData, JoinPath(path, kBookmarks)});
        }
    }
}

}  // namespace

std::vector<ChromiumProfile> FindChromiumProfiles() {
    std::vector<ChromiumProfile> found;
    // Only an absolute CHROME_CONFIG_HOME is used; an unset or relative one falls back to the
    // configuration folder.
    const char* chromeConfig = std::getenv("CHROME_CONFIG_HOME");
    const std::string config =
        chromeConfig != nullptr && chromeConfig[0] == '/' ? chromeConfig : ConfigFolder();
    const std::string home = HomeFolder();
    // Without a configuration folder the fixed folders are skipped, but the Snap and Flatpak
    // folders are still searched from the home folder.
    if (!config.empty()) {
        for (const UserDataFolder& folder : kUserDataFolders) {
            AddProfiles(JoinPath(config, folder.subFolder), folder.browser, found);
        }
    }
    if (!home.empty()) {
        AddProfiles(JoinPath(home, "snap/chromium/common/chromium"), "Chromium (Snap)", found);
        for (const FlatpakApp& app : kFlatpakApps) {
            // For example com.brave.Browser gives
            // ~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser.
            AddProfiles(JoinPath(JoinPath(home, ".var/app/" + std::string(app.appId) + "/config"),
                                 app.subFolder),
                        app.browser, found);
        }
    }
    return found;
}
