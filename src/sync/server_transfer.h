// ServerTransfer: a run's exchange with the server, the server's Bookset fetched or replaced.
#pragma once

#include <functional>
#include <string>

#include "sync/connection_settings.h"

class BookmarkNode;

// Where the server keeps the user's Bookset and how to reach it. The addresses carry the user's
// credentials; they are never logged or shown.
struct ServerOptions {
    // The Bookset's number on the server; below 1 the run has no server transfer.
    int bookSetId = 0;
    std::string uploadUrl;
    std::string downloadUrl;
    ConnectionSettings connectionSettings;
};

// One transfer each call; every call blocks its thread until the server answered, the connection
// failed or the time-out ran out. Failures are told through `error` (for the user's question
// whether to retry) and, for some, one log line.
class ServerTransfer {
public:
    // `log` receives the transfer's own log lines; it may be empty.
    ServerTransfer(ServerOptions server, std::function<void(const std::string&)> log);

    // Merges the server's Bookset into `tree`. True when the server answered with a Bookset or
    // with nothing to merge (HeldBookset() tells which); false with `error` set when the request
    // failed or its answer could not be read whole, and then nothing of it is merged.
    bool Download(BookmarkNode& tree, std::string& error);

    // Whether the answer of the last successful Download() held a Bookset: an answer without one
    // has nothing to say about which bookmarks exist.
    bool HeldBookset() const { return heldBookset; }

    // Replaces the server's Bookset with `tree`, sent compressed through temporary files that
    // are gone afterwards. True when the server answered exactly "SUCCESS"; false with `error`
    // set otherwise (left unchanged when the Bookset could not be written to a temporary file).
    bool Upload(const BookmarkNode& tree, std::string& error);

private:
    void Log(const std::string& line) const;

    ServerOptions server;
    std::function<void(const std::string&)> log;
    bool heldBookset = false;
};
