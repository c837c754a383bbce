// BrowserType: the kind of a bookmark source, and what each kind keeps its bookmarks in.
#pragma once

#include <cstdint>

// The numbers are what the settings files and the source records store; 5 is not used. A number
// read from a file is kept as it is, so a BrowserType may hold a number outside the list, which
// every function below treats as a kind without bookmarks.
enum class BrowserType : int32_t {
    None = 0,  // no kind chosen yet
    InternetExplorer = 1,
    Mozilla = 2,
    Opera = 3,        // offered by the add-browser wizard but never chosen
    BooksetFile = 4,  // only a source or target of import and export runs
    Netscape6 = 6,
    Netscape7 = 7,
    Firefox = 8,
    Remote = 9,     // the server's copy, only inside a run
    Chromium = 10,  // the Chromium family (Chromium, Chrome, Brave, Edge, Vivaldi, Opera)
    // Firefox's own places.sqlite, read and written while Firefox is closed.
    FirefoxPlaces = 11,
};

// The number stored for `type`, and the kind a stored number stands for (any number, unknown
// ones included, comes back unchanged).
int32_t BrowserTypeNumber(BrowserType type);
BrowserType BrowserTypeFromNumber(int32_t number);

// True for the kinds that keep a Netscape bookmark file: Mozilla, Netscape 6 and 7, Firefox.
bool IsNetscapeKind(BrowserType type);

// True for the kinds kept in one file: the Netscape kinds, a Bookset file, a Chromium Bookmarks
// file and Firefox's places database.
bool IsBookmarkFileKind(BrowserType type);

// The kinds a run reads or writes: the file kinds, a Favorites folder and the server's copy.
// Only they can hold a bookmark, so only they count as places a bookmark must be seen in to
// survive.
bool IsHandledKind(BrowserType type);
