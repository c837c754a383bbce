// BrowserType: names of the browser kinds.
#include "app/browser_type.h"

#include "bookmarks/bookmark_files.h"

// None, BooksetFile, Remote and any number read from a file that matches no case all reach the
// default. They all get "Unknown", the same text BrowserTypeDisplayName in the type table gives.
std::string BrowserTypeDisplayName(BrowserType type) {
    switch (type) {
        case BrowserType::InternetExplorer:
            return "Internet Explorer";
        case BrowserType::Mozilla:
            return "Mozilla";
        case BrowserType::Opera:
            return "Opera";
        case BrowserType::Netscape6:
            return "Netscape 6";
        case BrowserType::Netscape7:
            return "Netscape 7";
        case BrowserType::Firefox:
            return "Firefox";
        case BrowserType::Chromium:
            return "Chromium";
        case BrowserType::FirefoxPlaces:
            return "Firefox (places)";
        default:
            return "Unknown";
    }
}

// One Chromium label names the whole family because a single kind covers them all. None,
// BooksetFile, Remote and unmatched numbers get an empty label.
std::string BrowserTypeWizardLabel(BrowserType type) {
    switch (type) {
        case BrowserType::InternetExplorer:
            return "Internet Explorer";
        case BrowserType::Mozilla:
            return "Mozilla (1.2 or newer)";
        case BrowserType::Opera:
            return "Opera (7 or newer)";
        case BrowserType::Netscape6:
            return "Netscape 6";
        case BrowserType::Netscape7:
            return "Netscape 7";
        case BrowserType::Firefox:
            return "Firefox";
        case BrowserType::Chromium:
            return "Chromium, Chrome, Brave, Edge, Vivaldi, Opera";
        case BrowserType::FirefoxPlaces:
            return "Firefox (places database)";
        default:
            return "";
    }
}

bool IsNetscapeFamily(BrowserType type) {
    // The kind's number is handed to IsNetscapeKind from bookmark_files.h, so which kinds count is
    // decided there, not here.
    return IsNetscapeKind(static_cast<int>(type));
}
