// RunHost: everything a run needs from whoever started it (a window, the console, a test).
#pragma once

#include <string>

class BookmarkNode;

// Which transfer a server retry question is about.
enum class ServerDirection { Download, Upload };

// A run calls these from its own thread: the worker thread for a threaded run, the caller's
// thread otherwise. An implementation that shows windows hands each call to its GUI thread and,
// for questions, waits for the answer. Lines arrive in the order the run writes them.
class RunHost {
public:
    virtual ~RunHost() = default;

    // One event-log line, without line end.
    virtual void Log(const std::string& line) = 0;

    // The server retry question with the error text of the failed transfer; true for OK (try
    // again), false for Cancel.
    virtual bool AskRetry(ServerDirection direction, const std::string& error) = 0;

    // "Please close %s browser.  Click Cancel to abort synchronization." for `name`; true for
    // OK, false for Cancel.
    virtual bool AskCloseBrowser(const std::string& name) = 0;

    // A message box the run shows and waits for, such as "This sucks!".
    virtual void ShowMessage(const std::string& text) = 0;

    // Saves the event log to its file now.
    virtual void SaveLog() = 0;

    // The run has finished with the working tree `root`: rebuild what shows the Bookset (the
    // web links menu). The tree belongs to the run; read it during the call only.
    virtual void RunFinished(const BookmarkNode& root) = 0;

    // A threaded run's thread is about to end, whatever way the run ended; the log was saved.
    virtual void RunEnded() = 0;
};
