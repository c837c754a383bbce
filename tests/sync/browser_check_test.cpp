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

}  // namespace
