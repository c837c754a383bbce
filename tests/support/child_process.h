// ChildProcess: a forked copy of the test that answers once and then waits to be killed.
#pragma once

#include <csignal>
#include <functional>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `work` in a forked child, which sends back its one-character answer and then sleeps
// holding whatever it took until Kill() or destruction (SIGKILL: nothing is cleaned up, as after
// a crash). The child also dies with the test process.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<char()>& work) {
        int channel[2];
        if (pipe(channel) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(channel[0]);
            char reply = work();
            (void)!write(channel[1], &reply, 1);
            for (;;) {
                pause();
            }
        }
        close(channel[1]);
        if (pid > 0 && read(channel[0], &answer, 1) != 1) {
            answer = 0;
        }
        close(channel[0]);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Kill(); }

    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    // The child's answer; 0 when it gave none.
    char Answer() const { return answer; }

private:
    pid_t pid = -1;
    char answer = 0;
};
