// SyncSource: one source of a run, a browser's bookmarks or a file given to an import or export.
#pragma once

#include <string>

#include "bookmarks/browser_type.h"

struct SyncSource {
    BrowserType kind = BrowserType::None;
    std::string path;     // Favorites folder, bookmark file or Bookset file
    std::string name;     // the browser's unique name: log lines and backup folder
    std::string appPath;  // the browser's program file; empty for sources that are no browser
};
