// Fake browsers for tests: copies of sleep under a browser's name, started and stopped by a test.
#pragma once

#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_system.h"

// Copies /bin/sleep to `path` (its folder must exist) as an executable: a program file of its
// own, so that a process started from it is told apart from every other sleep. True on success.
inline bool CopySleep(const std::string& path) {
    std::string program;
    return ReadWholeFile("/bin/sleep", program) && WriteFileAtomically(path, program) &&
           chmod(path.c_str(), 0755) == 0;
}

// `program` started as "argumentZero 60" (argumentZero defaults to the program path) in
// `workFolder` (the test's own when empty); killed and reaped on Stop() or destruction, and
// killed with the test process.
class SleepingProcess {
public:
    explicit SleepingProcess(const std::string& program, std::string argumentZero = "",
                             const std::string& workFolder = "") {
        std::string path = program;
        if (argumentZero.empty()) {
            argumentZero = program;
        }
        std::string seconds = "60";
        char* arguments[] = {argumentZero.data(), seconds.data(), nullptr};
        int channel[2];
        if (pipe2(channel, O_CLOEXEC) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (workFolder.empty() || chdir(workFolder.c_str()) == 0) {
                execv(path.c_str(), arguments);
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
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;
    ~SleepingProcess() { Stop(); }

    bool Started() const { return started; }
    pid_t Id() const { return pid; }

    void Stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    bool started = false;
};
