// SyncSource: one source of a run, a browser's bookmarks or a file given to an import or export.
#pragma once

#include <string>

// The kinds a run reads and writes are the BrowserType numbers with a bookmark format; kind 9,
// the server's copy, exists only inside a run.
constexpr int kRemoteSourceKind = 9;

struct SyncSource {
    int kind = 0;         // a BrowserType number
    std::string path;     // Favorites folder, bookmark file or Bookset file
    std::string name;     // the browser's unique name: log lines and backup folder
    std::string appPath;  // the browser's program file; empty for sources that are no browser
};
