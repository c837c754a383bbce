// FinishesWithoutBlocking: runs a piece of work that must not wait on a pipe, and frees it if it
// does.
#pragma once

#include <chrono>
#include <functional>
#include <string>

// Runs `work` on a thread of its own. If it has not finished after `limit`, it is taken to be
// stuck opening, reading or writing the pipe `fifo`: the other end of the pipe is opened, which
// lets it go, and the result is false. True when it finished in time.
bool FinishesWithoutBlocking(const std::string& fifo, const std::function<void()>& work,
                             std::chrono::seconds limit = std::chrono::seconds(10));
