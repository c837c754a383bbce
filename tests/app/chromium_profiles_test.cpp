// Tests of FindChromiumProfiles on user-data folders laid out below a temporary home.
#include "app/chromium_profiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/scoped_environment.h"

namespace {

// browser | profile name | bookmarks path relative to the temporary folder
std::vector<std::string> Describe(const std::vector<ChromiumProfile>& profiles,
                                  const std::string& base) {
    std::vector<std::string> lines;
    for (const ChromiumProfile& profile : profiles) {
        EXPECT_EQ(profile.bookmarksPath.rfind(base, 0), 0u) << profile.bookmarksPath;
        EXPECT_EQ(profile.bookmarksPath.rfind(profile.userDataFolder, 0), 0u);
        lines.push_back(profile.browser + " | " + profile.profileName + " | " +
                        profile.bookmarksPath.substr(base.size() + 1));
    }
    return lines;
}

TEST(ChromiumProfilesTest, FindsTheProfilesOfEveryUserDataFolder) {
    IsolatedHome home;
    home.Environment().Unset("CHROME_CONFIG_HOME");
    const TempFolder& folder = home.Folder();
    // Chrome lists its profiles, with their names, in Local State; listed folders that are gone
    // or that would lead outside are left out.
    folder.Write("config/google-chrome/Local State",
                 R"({"profile": {"info_cache": {
                     "Profile 2": {"name": "Work"}, "Default": {"name": "Person 1"},
                     "Gone": {"name": "Gone"}, "..": {"name": "Up"}, "Profile 3": {}}}})");
    CreateFolderTree(folder / "config/google-chrome/Profile 2");
    CreateFolderTree(folder / "config/google-chrome/Default");
    CreateFolderTree(folder / "config/google-chrome/Profile 3");
    // Chromium without a readable Local State: its profile folders that hold bookmarks.
    folder.Write("config/chromium/Local State", "not JSON");
    folder.Write("config/chromium/Profile 10/Bookmarks", "{}");
    folder.Write("config/chromium/Profile 9/Bookmarks", "{}");
    folder.Write("config/chromium/Default/Bookmarks", "{}");
    CreateFolderTree(folder / "config/chromium/Profile 4");
    folder.Write("config/chromium/Other/Bookmarks", "{}");
    // Opera keeps its one profile in the user-data folder itself.
    folder.Write("config/opera/Bookmarks", "{}");
    folder.Write("home/snap/chromium/common/chromium/Default/Bookmarks", "{}");
    folder.Write(
        "home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"
        "Default/Bookmarks",
        "{}");

    EXPECT_EQ(
        Describe(FindChromiumProfiles(), folder.Path()),
        (std::vector<std::string>{
            "Google Chrome | Work | config/google-chrome/Profile 2/Bookmarks",
            "Google Chrome | Person 1 | config/google-chrome/Default/Bookmarks",
            "Google Chrome | Profile 3 | config/google-chrome/Profile 3/Bookmarks",
            "Chromium | Default | config/chromium/Default/Bookmarks",
            "Chromium | Profile 9 | config/chromium/Profile 9/Bookmarks",
            "Chromium | Profile 10 | config/chromium/Profile 10/Bookmarks",
            "Opera | Default | config/opera/Bookmarks",
            "Chromium (Snap) | Default | home/snap/chromium/common/chromium/Default/Bookmarks",
            "Brave (Flatpak) | Default | "
            "home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/"
            "Bookmarks",
        }));

    // CHROME_CONFIG_HOME takes the place of the configuration folder.
    home.Environment().Set("CHROME_CONFIG_HOME", folder / "chrome-config");
    folder.Write("chrome-config/microsoft-edge/Default/Bookmarks", "{}");
    const std::vector<std::string> withChromeHome = Describe(FindChromiumProfiles(), folder.Path());
    ASSERT_FALSE(withChromeHome.empty());
    EXPECT_EQ(withChromeHome.front(),
              "Microsoft Edge | Default | chrome-config/microsoft-edge/Default/Bookmarks");
    EXPECT_EQ(withChromeHome.size(), 3u) << "the Snap and Flatpak ones stay";
}

}  // namespace
