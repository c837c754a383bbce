// BrowserType: the kind of a bookmark source, and what each kind keeps its bookmarks in.
#include "bookmarks/browser_type.h"

int32_t BrowserTypeNumber(BrowserType type) {
    return static_cast<int32_t>(type);
}

BrowserType BrowserTypeFromNumber(int32_t number) {
    return static_cast<BrowserType>(number);
}

// Firefox counts here as a Netscape-file kind, while FirefoxPlaces does not and is counted only by
// IsBookmarkFileKind.
bool IsNetscapeKind(BrowserType type) {
    return type == BrowserType::Mozilla || type == BrowserType::Netscape6 ||
           type == BrowserType::Netscape7 || type == BrowserType::Firefox;
}

// Builds on IsNetscapeKind, so a kind added there counts as a file kind here too.
bool IsBookmarkFileKind(BrowserType type) {
    return IsNetscapeKind(type) || type == BrowserType::BooksetFile ||
           type == BrowserType::Chromium || type == BrowserType::FirefoxPlaces;
}

// None, Opera and numbers outside the list fail every test in the chain and give false.
bool IsHandledKind(BrowserType type) {
    return IsBookmarkFileKind(type) || type == BrowserType::InternetExplorer ||
           type == BrowserType::Remote;
}
