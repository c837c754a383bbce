// RecordingHost: a RunHost for tests that records what a run says and answers from a script.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sync/run_host.h"

// Thread-safe: a threaded run calls it from its worker thread.
class RecordingHost : public RunHost {
public:
    void Log(const std::string& line) override;
    bool AskRetry(ServerDirection direction, const std::string& error) override;
    bool AskCloseBrowser(const std::string& name) override;
    void ShowMessage(const std::string& text) override;
    void SaveLog() override;
    void RunFinished(const BookmarkNode& root) override;
    void RunEnded() override;

    // Answers for the questions, used in order; an empty script answers Cancel.
    void ScriptAnswers(std::vector<bool> answers);

    // Blocks until `count` threaded runs have ended.
    void WaitForRunsEnded(int count);

    std::vector<std::string> Lines() const;
    std::vector<std::string> Questions() const;
    std::vector<std::string> Messages() const;
    // Everything the run said or asked: lines, questions and messages.
    std::vector<std::string> Said() const;
    int SaveLogCalls() const;
    // How many times the run handed its tree over, and the links (not folders) in the last one.
    int RunsFinished() const;
    std::vector<std::string> FinishedUrls() const;

private:
    bool Answer(const std::string& question);

    mutable std::mutex mutex;
    std::condition_variable ended;
    std::deque<bool> answers;
    std::vector<std::string> lines;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> finishedUrls;
    int saveLogCalls = 0;
    int runsFinished = 0;
    int runsEnded = 0;
};
