// Tests of the browser list's rules: the Browsers key, names, bookmark locations, detection.
#include "app/browser_list.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/scoped_environment.h"

namespace {

// Empty pieces and non-numbers are skipped. A leading space or sign is accepted, but a trailing
// space, trailing letters, hex or a decimal point rejects the piece, and 99999999999 is clamped to
// 2147483647 rather than dropped.
TEST(BrowserListTest, ParseBrowserNumbers) {
    struct Case {
        const char* browsers;
        std::vector<int32_t> numbers;
    } const kCases[] = {
        {"1;x;3;;7", {1, 3, 7}},
        {"1;2;5;", {1, 2, 5}},
        {"", {}},
        {";;;", {}},
        {"12", {12}},
        {" 4;+5;-6", {4, 5, -6}},
        {"7 ;8x;0x9;3.0;9", {9}},
        {"99999999999;1", {2147483647, 1}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseBrowserNumbers(c.browsers), c.numbers) << c.browsers;
    }
}

// Names compare exactly, so a change of case or a trailing space makes a different name, while an
// empty name is never free.
TEST(BrowserListTest, NamesAreNotEmptyAndUniqueWithLetterCase) {
    BrowserList browsers = {{1, "Firefox", BrowserType::Firefox, "/a", "/b"},
                            {2, "Work", BrowserType::Mozilla, "/c", "/d"}};
    EXPECT_FALSE(IsBrowserNameFree(browsers, ""));
    EXPECT_FALSE(IsBrowserNameFree(browsers, "Firefox"));
    EXPECT_TRUE(IsBrowserNameFree(browsers, "firefox"));
    EXPECT_TRUE(IsBrowserNameFree(browsers, "Firefox "));
    EXPECT_TRUE(IsBrowserNameFree({}, "Anything"));
}

TEST(BrowserListTest, BookPathsAreComparedAsFilesAndFolders) {
    IsolatedHome home;
    // With FAVORITES unset, the "$FAVORITES$" entry must match the Favorites folder below the
    // test's home, as two cases below check, with and without a trailing slash.
    home.Environment().Unset("FAVORITES");
    const TempFolder& folder = home.Folder();
    std::string file = folder.Write("profile/bookmarks.html", "<html>");
    CreateFolderTree(folder / "Favs");
    CreateFolderTree(folder / "later");
    ASSERT_EQ(symlink(file.c_str(), (folder / "link.html").c_str()), 0);
    ASSERT_EQ(symlink((folder / "later").c_str(), (folder / "later link").c_str()), 0);
    BrowserList browsers = {{1, "Firefox", BrowserType::Firefox, file, ""},
                            {2, "IE", BrowserType::InternetExplorer, "$FAVORITES$", ""},
                            {3, "Other", BrowserType::InternetExplorer, folder / "Favs/", ""},
                            {4, "Planned", BrowserType::Mozilla, folder / "later/b.html", ""}};
    // A path relative to the current folder must match the registered absolute path.
    std::string relative =
        std::filesystem::relative(file, std::filesystem::current_path()).string();
    struct Case {
        std::string bookPath;
        bool registered;
    } const kCases[] = {
        {file, true},
        {folder / "profile/../profile/./bookmarks.html", true},
        {folder / "profile//bookmarks.html", true},
        {relative, true},
        {folder / "link.html", true},
        {folder / "Profile/bookmarks.html", false},
        {folder / "profile/other.html", false},
        {home.Home() + "/Favorites", true},
        {home.Home() + "/Favorites/", true},
        {folder / "Favs", true},
        {folder / "later/./b.html", true},
        // Neither file exists; the folders that lead to them are one.
        {folder / "later link/b.html", true},
        {folder / "later", false},
        {"", false},
    };
    // Paths that don't exist yet are compared through the folders leading to them, and a
    // differently cased folder counts as a different path.
    for (const Case& c : kCases) {
        EXPECT_EQ(IsBookPathRegistered(browsers, c.bookPath), c.registered) << c.bookPath;
    }
}

class FindInstalledBrowsersTest : public ::testing::Test {
protected:
    // Writes a shell script and marks it executable so it counts as an installed program.
    std::string Program(const std::string& name) {
        std::string path = folder.Write(name, "#!/bin/sh\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    std::vector<std::string> Find(BrowserType type) {
        // Install folders are searched below folder/root instead of the real root, so the system's
        // own browsers never show up.
        return browser_list_internal::FindInstalledBrowsers(type, folder / "root");
    }

    TempFolder folder;
    ScopedEnvironment environment;
};

TEST_F(FindInstalledBrowsersTest, FindsEachKindOnPathAndInInstallFolders) {
    std::string firefox = Program("bin/firefox");
    std::string esr = Program("root/usr/lib/firefox-esr/firefox-esr");
    std::string seamonkey = Program("root/usr/lib/seamonkey/seamonkey");
    std::string netscape = Program("bin/netscape");
    std::string netscape6 = Program("root/usr/local/netscape6/netscape");
    std::string opera = Program("bin/opera");
    std::string chrome = Program("root/opt/google/chrome/chrome");
    Program("bin/iexplore");
    // Only folder/bin is on PATH, so bin programs are found through PATH and the others only in
    // install folders.
    environment.Set("PATH", folder / "bin");

    // In these cases a PATH hit comes before an install-folder hit, as with firefox before
    // firefox-esr and opera before chrome.
    EXPECT_EQ(Find(BrowserType::Firefox), (std::vector<std::string>{firefox, esr}));
    EXPECT_EQ(Find(BrowserType::Mozilla), std::vector<std::string>{seamonkey});
    EXPECT_EQ(Find(BrowserType::Netscape6), std::vector<std::string>{netscape6});
    EXPECT_EQ(Find(BrowserType::Netscape7), std::vector<std::string>{netscape});
    EXPECT_TRUE(Find(BrowserType::InternetExplorer).empty());
    EXPECT_TRUE(Find(BrowserType::Opera).empty()) << "Opera 7 is not today's Opera";
    // For Chromium, an opera on PATH is found alongside the chrome in an install folder.
    EXPECT_EQ(Find(BrowserType::Chromium), (std::vector<std::string>{opera, chrome}));
    EXPECT_TRUE(Find(BrowserType::BooksetFile).empty());
}

TEST_F(FindInstalledBrowsersTest, TwoInstallationsOfOneFileCountOnce) {
    std::string real = Program("root/opt/firefox/firefox");
    CreateFolderTree(folder / "bin");
    ASSERT_EQ(symlink(real.c_str(), (folder / "bin/firefox").c_str()), 0);
    environment.Set("PATH", folder / "bin" + ":" + folder / "root/opt/firefox");

    // Both PATH entries lead to one file, and only the first path found, the symlink's, is kept.
    EXPECT_EQ(Find(BrowserType::Firefox), std::vector<std::string>{folder / "bin/firefox"});
}

}  // namespace
