// BrowserEntry: one registered browser of a profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmarks/browser_type.h"

// Stored in the profile settings file, section "Browser <id>". Field names are the file's keys.
struct BrowserEntry {
    // The browser's number: unique in the profile and never given out again.
    int32_t id = 0;
    // The user's name for it: not empty and unique in the profile (compared with letter case).
    std::string Name;
    BrowserType Type = BrowserType::None;
    // The Favorites folder (or the placeholder "$FAVORITES$") for Internet Explorer; the full
    // path of the bookmark file for the Netscape-family kinds and of the Bookmarks file for
    // Chromium; the profile folder (or its places.sqlite) for Firefox places.
    std::string BookPath;
    // The browser's program file; empty for Internet Explorer, and not needed for Chromium and
    // Firefox places, whose profiles tell themselves whether their browser runs.
    std::string AppPath;
};

// The registered browsers in the order of the profile's Browsers key, which is also the order of
// the Browsers page's rows and of every run's sources.
using BrowserList = std::vector<BrowserEntry>;
