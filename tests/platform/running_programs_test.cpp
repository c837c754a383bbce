// Tests of FindProcessesOfProgram against copies of sleep started from a temporary folder, and of
// FindTopLevelWindow without a display.
#include "platform/running_programs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/fake_program.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

// A process should be found when its executable, or a first argument that is absolute or starts
// with "./", leads to the asked program, through a link on either side. A bare first argument is
// not looked up on PATH.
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
    ASSERT_TRUE(CreateFolder(bin));
    ASSERT_TRUE(CopySleep(bin + "/firefox"));
    ASSERT_TRUE(CopySleep(bin + "/other"));
    // The link's target "firefox" is relative, so it resolves inside bin itself.
    ASSERT_EQ(symlink("firefox", (bin + "/firefox-link").c_str()), 0);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string argumentZero = c.argumentZero;
        // '@' marks a case whose first argument must be absolute; the temporary bin path is known
        // only at run time, so it is put in place here.
        if (argumentZero.front() == '@') {
            argumentZero = bin + argumentZero.substr(1);
        }
        // The third argument is bin, the folder that a "./firefox" first argument is expected to
        // be read against.
        SleepingProcess sleeper(bin + "/" + c.executable, argumentZero, bin);
        ASSERT_TRUE(sleeper.Started());
        std::vector<ProcessId> expected;
        if (c.found) {
            expected.push_back(sleeper.Id());
        }
        EXPECT_EQ(FindProcessesOfProgram(bin + "/" + c.asked), expected);
        sleeper.Stop();
        // Once the sleeper is stopped, the same query must come back empty, so an ended process is
        // never reported.
        EXPECT_TRUE(FindProcessesOfProgram(bin + "/" + c.asked).empty()) << "after it ended";
    }
    EXPECT_TRUE(FindProcessesOfProgram(bin + "/missing").empty());
    // Neither a path that does not exist nor a folder gives any process.
    EXPECT_TRUE(FindProcessesOfProgram(bin).empty()) << "a folder is no program";
}

TEST(RunningProgramsTest, WindowsAreUnknownWithoutADisplay) {
    const char* kDisplays[] = {nullptr, ":9999"};
    // DISPLAY is tried both unset and set to a display number, and each pass uses its own
    // ScopedEnvironment.
    for (const char* display : kDisplays) {
        SCOPED_TRACE(display ? display : "unset");
        ScopedEnvironment environment;
        if (display == nullptr) {
            environment.Unset("DISPLAY");
        } else {
            environment.Set("DISPLAY", display);
        }
        // The test process's own id is passed, and the answer must be Unknown rather than a claim
        // that no window exists.
        EXPECT_EQ(FindTopLevelWindow({static_cast<ProcessId>(getpid())}), WindowOwnership::Unknown);
    }
}

}  // namespace
