// BrowserType: the numbered kinds of bookmark sources a profile can register.
#pragma once

#include <cstdint>
#include <string>

// Stored in the settings files as its number; 5 is not used. Values read from a file are taken
// as they are, so a BrowserType may hold a number outside the list.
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

// The name shown for `type`: "Unknown", "Internet Explorer", "Mozilla", "Opera", "Netscape 6",
// "Netscape 7", "Firefox", "Chromium" or "Firefox (places)"; "Unknown" for every kind without a
// display name.
std::string BrowserTypeDisplayName(BrowserType type);

// The add-browser wizard's label for `type` ("Mozilla (1.2 or newer)", "Opera (7 or newer)",
// ...); empty for the kinds the wizard does not list.
std::string BrowserTypeWizardLabel(BrowserType type);

// True for the kinds that keep a Netscape bookmark file: Mozilla, Netscape 6 and 7, Firefox.
bool IsNetscapeFamily(BrowserType type);
