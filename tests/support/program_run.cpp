// RunProgram: a program run as a child process with a time limit, its output and peak memory.
#include "support/program_run.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// When either pipe cannot be made, the default run comes back: status -1, not timed out, empty
// output and a peak of 0.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::seconds limit) {
    ProgramRun run;
    int out[2], errors[2];
    // With O_CLOEXEC the program inherits only the copies that dup2 puts on descriptors 0 to 2,
    // because dup2 does not carry the flag over.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(errors[1], 2);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // execv returns only when it failed; _exit(127) then ends the child without running the
        // test program's exit handlers or flushing stdio buffers it copied.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // If the parent kept its write ends, read would never see end of file and the loop below would
    // run until the deadline.
    close(out[1]);
    close(errors[1]);

    // Both outputs are read as they come, so that neither pipe can fill up and stop the child.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd pipes[2] = {{out[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.errors};
    int openPipes = 2;
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A failed poll, such as one interrupted by a signal, is retried with the remaining time
        // worked out again.
        if (poll(pipes, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(pipes[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else {
                // End of file or a read error retires the pipe; poll and this loop both skip a
                // negative fd.
                close(pipes[i].fd);
                pipes[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (const pollfd& descriptor : pipes) {
        if (descriptor.fd >= 0) {
            close(descriptor.fd);
        }
    }
    int status = 0;
    rusage usage{};
    // The child may outlive its pipes, so it is checked every 10 ms until the same deadline; a
    // killed child is still reaped with a blocking wait4, which fills in its rusage.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(10000);
    }
    // A child ended by a signal or killed at the limit gets -1; ru_maxrss is counted in kilobytes
    // on Linux.
    run.status = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}
