// Tests of IsBrowserRunning with a fake browser (a copy of sleep) started from a temporary folder.
#include "sync/browser_check.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/fake_program.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

TEST(BrowserCheckTest, RunningCopyCountsAsRunningWithoutADisplay) {
    ScopedEnvironment environment;
    environment.Unset("DISPLAY");
    TempFolder folder;
    const std::string browser = folder / "firefox/firefox";
    const std::string other = folder / "other/firefox";
    ASSERT_TRUE(CreateFolder(folder / "firefox") && CreateFolder(folder / "other"));
    ASSERT_TRUE(CopySleep(browser) && CopySleep(other));
    ASSERT_EQ(symlink(browser.c_str(), (folder / "firefox-link").c_str()), 0);

    SleepingProcess running(browser);
    ASSERT_TRUE(running.Started());
    struct Case {
        std::string appPath;
        bool running;
    } kCases[] = {
        {browser, true},
        {folder / "firefox-link", true},
        {other, false},  // same name and content, another program file
        {folder / "firefox/missing", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsBrowserRunning(c.appPath), c.running) << c.appPath;
    }

    running.Stop();
    EXPECT_FALSE(IsBrowserRunning(browser)) << "after it ended";
}

TEST(BrowserCheckTest, ChromiumProfileIsHeldByTheLockOfItsUserDataFolder) {
    TempFolder folder;
    const std::string bookmarks = folder.Write("chromium/Default/Bookmarks", "{}");
    const std::string opera = folder.Write("opera/Bookmarks", "{}");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string self = std::string(host) + "-" + std::to_string(getpid());
    struct Case {
        const char* what;
        std::string lockFolder;
        std::string target;  // empty: no lock
        bool inUse;
    } const kCases[] = {
        {"no lock", "chromium", "", false},
        {"a live process of this host", "chromium", self, true},
        {"a process that has ended", "chromium", std::string(host) + "-999999999", false},
        {"another host", "chromium", "elsewhere-" + std::to_string(getpid()), true},
        {"a lock that names nothing readable", "chromium", "garbled", true},
        {"the profile's own folder, as Opera has it", "opera", self, true},
    };
    for (const Case& c : kCases) {
        const std::string lock = folder / (c.lockFolder + "/SingletonLock");
        RemoveFile(lock);
        if (!c.target.empty()) {
            ASSERT_EQ(symlink(c.target.c_str(), lock.c_str()), 0);
        }
        const std::string& path = c.lockFolder == "opera" ? opera : bookmarks;
        EXPECT_EQ(IsChromiumProfileInUse(path), c.inUse) << c.what;
    }
    EXPECT_FALSE(IsChromiumProfileInUse(folder / "nowhere/Default/Bookmarks"));
}

}  // namespace
