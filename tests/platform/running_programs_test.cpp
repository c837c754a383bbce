// Tests of FindProcessesOfProgram against copies of sleep started from a temporary folder, and of
// FindTopLevelWindow without a display.
#include "platform/running_programs.h"

#include <csignal>
#include <string>
#include <vector>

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

// A copy of the system's sleep program at `name` below `folder`: a program of its own (its own
// file) that stays running without doing anything.
std::string CopyOfSleep(const TempFolder& folder, const std::string& name) {
    std::string program;
    if (!ReadWholeFile("/bin/sleep", program)) {
        return "";
    }
    std::string path = folder.Write(name, program);
    chmod(path.c_str(), 0755);
    return path;
}

// `program` started with the first argument `argumentZero` in `workFolder`, sleeping until it is
// stopped; killed and reaped at the latest on destruction.
class Sleeper {
public:
    Sleeper(const std::string& program, std::string argumentZero, const std::string& workFolder) {
        std::string seconds = "60";
        char* arguments[] = {argumentZero.data(), seconds.data(), nullptr};
        int channel[2];
        if (pipe2(channel, O_CLOEXEC) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (chdir(workFolder.c_str()) == 0) {
                execv(program.c_str(), arguments);
            }
            char failed = 1;
            (void)!write(channel[1], &failed, 1);
            _exit(127);
        }
        close(channel[1]);
        // The pipe closes without a byte once exec has replaced the child.
        char failed;
        started = pid > 0 && read(channel[0], &failed, 1) == 0;
        close(channel[0]);
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    ~Sleeper() { Stop(); }

    void Stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    bool Started() const { return started; }
    ProcessId Id() const { return pid; }

private:
    pid_t pid = -1;
    bool started = false;
};

TEST(RunningProgramsTest, FindsProcessesByExecutableOrFirstArgument) {
    struct Case {
        const char* what;
        const char* executable;  // below bin/
        const char* argumentZero;
        const char* asked;  // below bin/
        bool found;
    } kCases[] = {
        {"started from the program", "firefox", "firefox-bin", "firefox", true},
        {"asked through a symbolic link", "firefox", "firefox-bin", "firefox-link", true},
        {"started through a symbolic link", "firefox-link", "firefox-link", "firefox", true},
        {"first argument absolute", "other", "@/firefox", "firefox", true},
        {"first argument relative to its folder", "other", "./firefox", "firefox", true},
        {"first argument a bare name looked up on PATH", "other", "firefox", "firefox", false},
        {"another program", "other", "other", "firefox", false},
    };
    TempFolder folder;
    std::string bin = folder / "bin";
    ASSERT_FALSE(CopyOfSleep(folder, "bin/firefox").empty());
    ASSERT_FALSE(CopyOfSleep(folder, "bin/other").empty());
    ASSERT_EQ(symlink("firefox", (bin + "/firefox-link").c_str()), 0);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string argumentZero = c.argumentZero;
        if (argumentZero.front() == '@') {
            argumentZero = bin + argumentZero.substr(1);
        }
        Sleeper sleeper(bin + "/" + c.executable, argumentZero, bin);
        ASSERT_TRUE(sleeper.Started());
        std::vector<ProcessId> expected;
        if (c.found) {
            expected.push_back(sleeper.Id());
        }
        EXPECT_EQ(FindProcessesOfProgram(bin + "/" + c.asked), expected);
        sleeper.Stop();
        EXPECT_TRUE(FindProcessesOfProgram(bin + "/" + c.asked).empty()) << "after it ended";
    }
    EXPECT_TRUE(FindProcessesOfProgram(bin + "/missing").empty());
    EXPECT_TRUE(FindProcessesOfProgram(bin).empty()) << "a folder is no program";
}

TEST(RunningProgramsTest, WindowsAreUnknownWithoutADisplay) {
    const char* kDisplays[] = {nullptr, ":9999"};
    for (const char* display : kDisplays) {
        SCOPED_TRACE(display ? display : "unset");
        ScopedEnvironment environment;
        if (display == nullptr) {
            environment.Unset("DISPLAY");
        } else {
            environment.Set("DISPLAY", display);
        }
        EXPECT_EQ(FindTopLevelWindow({static_cast<ProcessId>(getpid())}),
                  WindowOwnership::Unknown);
    }
}

}  // namespace
