// Tests of the search for Firefox profiles: profiles.ini, installs.ini and the Firefox homes.
#include "app/firefox_profiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_environment.h"

namespace {

// "name path default" for each profile, in order.
std::vector<std::string> Listed(const std::vector<FirefoxProfile>& profiles) {
    // Each profile becomes one string, with " default" added only when isDefault is set, so a
    // single vector comparison checks the names, the resolved paths, the order and the default
    // flag together.
    std::vector<std::string> lines;
    for (const FirefoxProfile& profile : profiles) {
        lines.push_back(profile.name + " " + profile.path + (profile.isDefault ? " default" : ""));
    }
    return lines;
}

// The install section's Default names esr.default-esr, so esr comes first and is the only default,
// even though profiles.ini puts Default=1 on old.default; empty.p is left out because its folder
// has no places.sqlite.
TEST(FirefoxProfilesTest, InstallDefaultsComeFirstAndOnlyProfilesWithPlacesCount) {
    IsolatedHome user;
    const TempFolder& folder = user.Folder();
    const std::string home = user.Home() + "/.mozilla/firefox";
    // This home's profiles.ini ends its lines with CRLF, while the second home's files use bare
    // LF, so the search is expected to read both line ends.
    folder.Write("home/.mozilla/firefox/profiles.ini",
                 "[Profile2]\r\nName=never started\r\nIsRelative=1\r\nPath=empty.p\r\n\r\n"
                 "[Profile1]\r\nName=old default\r\nIsRelative=1\r\nPath=old.default\r\n"
                 "Default=1\r\n\r\n"
                 "[Profile0]\r\nName=esr\r\nIsRelative=1\r\nPath=esr.default-esr\r\n\r\n"
                 "[Install4F96D1932A9F858E]\r\nDefault=esr.default-esr\r\nLocked=1\r\n\r\n"
                 "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n");
    // The content is not a real database; the expected lists show that the file only has to be
    // present for its profile to be listed.
    folder.Write("home/.mozilla/firefox/old.default/places.sqlite", "x");
    folder.Write("home/.mozilla/firefox/esr.default-esr/places.sqlite", "x");
    // An absolute profile elsewhere, listed by the Snap's Firefox; installs.ini names its default.
    folder.Write("home/snap/firefox/common/.mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=snap\nIsRelative=0\nPath=" + folder.Path() +
                     "/elsewhere\n\n[Profile1]\nName=second\nPath=second.p\nDefault=1\n");
    // installs.ini makes the absolute profile the default of this home, so "second" is listed
    // without " default" even though its section says Default=1.
    folder.Write("home/snap/firefox/common/.mozilla/firefox/installs.ini",
                 "[ABCDEF]\nDefault=" + folder.Path() + "/elsewhere\n");
    folder.Write("elsewhere/places.sqlite", "x");
    folder.Write("home/snap/firefox/common/.mozilla/firefox/second.p/places.sqlite", "x");

    // FirefoxProfilesIn reads the one home it is given, so only the two profiles of the first home
    // appear here.
    EXPECT_EQ(Listed(firefox_profiles_internal::FirefoxProfilesIn(home)),
              (std::vector<std::string>{"esr " + home + "/esr.default-esr default",
                                        "old default " + home + "/old.default"}));
    // Across homes, every home's default comes before every other profile, and each group keeps
    // home order; "second" has no IsRelative line yet is resolved against its own home.
    EXPECT_EQ(
        Listed(FindFirefoxProfiles()),
        (std::vector<std::string>{
            "esr " + home + "/esr.default-esr default",
            "snap " + folder.Path() + "/elsewhere default", "old default " + home + "/old.default",
            "second " + user.Home() + "/snap/firefox/common/.mozilla/firefox/second.p"}));
}

// The same profile folder is named by both homes, relatively in the configuration home and
// absolutely in the old one; it is listed only once, under the configuration home's name and
// default flag.
TEST(FirefoxProfilesTest, NewerHomeUnderTheConfigFolderAndOneFolderOnce) {
    IsolatedHome user;
    const TempFolder& folder = user.Folder();
    // Newer Firefox keeps its home in the configuration folder; the old home lists the same folder.
    folder.Write("config/mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=main\nIsRelative=1\nPath=main.p\nDefault=1\n");
    folder.Write("config/mozilla/firefox/main.p/places.sqlite", "x");
    folder.Write("home/.mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=main again\nIsRelative=0\nPath=" + user.ConfigHome() +
                     "/mozilla/firefox/main.p\n");
    EXPECT_EQ(Listed(FindFirefoxProfiles()),
              (std::vector<std::string>{"main " + user.ConfigHome() +
                                        "/mozilla/firefox/main.p default"}));
}

// With no profiles.ini in any home, the result is an empty list rather than an error.
TEST(FirefoxProfilesTest, NoFirefoxNoProfiles) {
    IsolatedHome user;
    EXPECT_TRUE(FindFirefoxProfiles().empty());
}

}  // namespace
