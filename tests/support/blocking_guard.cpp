// FinishesWithoutBlocking: runs a piece of work that must not wait on a pipe, and frees it if it
// does.
#include "support/blocking_guard.h"

#include <future>

#include <fcntl.h>
#include <unistd.h>

bool FinishesWithoutBlocking(const std::string& fifo, const std::function<void()>& work,
                             std::chrono::seconds limit) {
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(limit) == std::future_status::ready) {
        return true;
    }
    // A reader waits for a writer and a writer for a reader: both ends are offered. The writing
    // end goes at once, so a reader meets the end of the data; the reading end stays open and is
    // drained until the work is done, so a writer is neither stuck nor broken off.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    char buffer[4096];
    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        while (reader >= 0 && read(reader, buffer, sizeof buffer) > 0) {
        }
    }
    close(reader);
    return false;
}
