// Tests of IsBrowserRunning with a fake browser (a copy of sleep) started from a temporary folder.
#include "sync/browser_check.h"

#include <csignal>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

std::string CopyOfSleep(const TempFolder& folder, const std::string& name) {
    std::string program;
    if (!ReadWholeFile("/bin/sleep", program)) {
        return "";
    }
    std::string path = folder.Write(name, program);
    chmod(path.c_str(), 0755);
    return path;
}

// Starts `program` (as "`program` 60"); returns its id once exec has replaced the child, -1 when
// it could not be started.
pid_t Start(std::string program) {
    std::string seconds = "60";
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execv(program.c_str(), arguments);
        char failed = 1;
        (void)!write(channel[1], &failed, 1);
        _exit(127);
    }
    close(channel[1]);
    char failed;
    bool started = pid > 0 && read(channel[0], &failed, 1) == 0;
    close(channel[0]);
    return started ? pid : -1;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(BrowserCheckTest, RunningCopyCountsAsRunningWithoutADisplay) {
    ScopedEnvironment environment;
    environment.Unset("DISPLAY");
    TempFolder folder;
    std::string browser = CopyOfSleep(folder, "firefox/firefox");
    std::string other = CopyOfSleep(folder, "other/firefox");
    ASSERT_FALSE(browser.empty());
    ASSERT_FALSE(other.empty());
    ASSERT_EQ(symlink(browser.c_str(), (folder / "firefox-link").c_str()), 0);

    pid_t pid = Start(browser);
    ASSERT_GT(pid, 0);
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

    Stop(pid);
    EXPECT_FALSE(IsBrowserRunning(browser)) << "after it ended";
}

}  // namespace
