// ConsoleHost: shows a run on a terminal and answers its questions there.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "sync/event_log.h"
#include "sync/run_host.h"

// Log lines go to standard output as they come and to the event log, which saves them to the
// profile's log file when SaveLog is on. What reaches the terminal has its control characters
// escaped (as \xNN); the log file keeps the text as it is. Questions are asked on the terminal
// when standard input is one, and answered Cancel otherwise. Any thread; calls are serialised.
class ConsoleHost : public RunHost, private EventLogView {
public:
    // `log` is the owner's and must outlive the host; the host becomes its view.
    ConsoleHost(EventLog& log, std::FILE* in, std::FILE* out, std::FILE* errors);
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;
    ~ConsoleHost() override;

    void Log(const std::string& line) override;
    bool AskRetry(ServerDirection direction, const std::string& error) override;
    bool AskCloseBrowser(const std::string& name) override;
    void ShowMessage(const std::string& text) override;
    void SaveLog() override;
    void RunFinished(const BookmarkNode& root) override;
    void RunEnded() override {}

private:
    void AppendText(const std::string& text) override;
    // Shows `question` and reads OK or Cancel; Cancel without a terminal.
    bool Ask(const std::string& question);

    std::mutex mutex;
    EventLog& log;
    std::FILE* in;
    std::FILE* out;
    std::FILE* errors;
};
