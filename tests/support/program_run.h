// RunProgram: a program run as a child process with a time limit, its output and peak memory.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;         // the exit status; -1 when it did not exit by itself
    bool timedOut = false;   // killed at the time limit
    std::string out;         // standard output
    std::string errors;      // standard error
    long peakKilobytes = 0;  // the most memory it held at once
};

// Runs `program` with `arguments`, standard input from /dev/null (no terminal). A program still
// running after `limit` is killed.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::seconds limit = std::chrono::seconds(60));
