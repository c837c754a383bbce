// The table of browser types: how each kind is named, offered and found on this system.
#include "app/browser_type_table.h"

namespace {

ProgramSearch FirefoxPrograms() {
    return {{"firefox", "firefox-esr"},
            {"/usr/lib/firefox*/firefox", "/usr/lib/firefox*/firefox-esr",
             "/usr/lib64/firefox*/firefox", "/usr/local/lib/firefox*/firefox",
             "/opt/firefox*/firefox"}};
}

// Program files are looked for where Linux installs put them. Mozilla's suite lives on as
// SeaMonkey; Netscape 6 and 7 installed into folders named after their version, the plain
// "netscape" command being the later one's.
std::vector<BrowserTypeInfo> BuildTable() {
    return {
        {BrowserType::InternetExplorer, "Internet Explorer", "Internet Explorer", "favorites",
         "favorites", "Internet Explorer", {}},
        {BrowserType::Netscape6, "Netscape 6", "Netscape 6", "netscape6", "", "",
         {{"netscape6"}, {"/usr/local/netscape6*/netscape", "/opt/netscape6*/netscape"}}},
        {BrowserType::Netscape7, "Netscape 7", "Netscape 7", "netscape7", "", "",
         {{"netscape7", "netscape"},
          {"/usr/local/netscape7*/netscape", "/opt/netscape7*/netscape",
           "/usr/local/netscape/netscape", "/opt/netscape/netscape"}}},
        {BrowserType::Mozilla, "Mozilla", "Mozilla (1.2 or newer)", "mozilla", "netscape", "Mozilla",
         {{"mozilla", "seamonkey"},
          {"/usr/lib/mozilla*/mozilla", "/usr/lib/seamonkey*/seamonkey",
           "/usr/lib64/seamonkey*/seamonkey", "/usr/local/mozilla*/mozilla",
           "/usr/local/seamonkey*/seamonkey", "/opt/mozilla*/mozilla",
           "/opt/seamonkey*/seamonkey"}}},
        {BrowserType::Firefox, "Firefox", "Firefox", "firefox", "", "", FirefoxPrograms()},
        {BrowserType::FirefoxPlaces, "Firefox (places)", "Firefox (places database)", "places",
         "places", "Firefox", FirefoxPrograms()},
        {BrowserType::Chromium, "Chromium", "Chromium, Chrome, Brave, Edge, Vivaldi, Opera",
         "chromium", "chromium", "Chromium",
         {{"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
           "google-chrome-beta", "google-chrome-unstable", "brave-browser", "microsoft-edge",
           "microsoft-edge-beta", "microsoft-edge-dev", "vivaldi", "vivaldi-stable", "opera"},
          {"/usr/lib/chromium/chromium", "/opt/google/chrome*/chrome",
           "/opt/brave.com/brave*/brave", "/opt/microsoft/msedge*/msedge", "/opt/vivaldi*/vivaldi",
           "/usr/lib/x86_64-linux-gnu/opera/opera"}}},
        {BrowserType::Opera, "Opera", "Opera (7 or newer)", "", "", "", {}},
        {BrowserType::BooksetFile, "", "", "", "xml", "Corvonest XML", {}},
        {BrowserType::Remote, "", "", "", "", "", {}},
    };
}

}  // namespace

const std::vector<BrowserTypeInfo>& BrowserTypes() {
    static const std::vector<BrowserTypeInfo> table = BuildTable();
    return table;
}

const BrowserTypeInfo* FindBrowserType(BrowserType type) {
    for (const BrowserTypeInfo& info : BrowserTypes()) {
        if (info.type == type) {
            return &info;
        }
    }
    return nullptr;
}

std::string BrowserTypeDisplayName(BrowserType type) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    return info != nullptr && *info->displayName != '\0' ? info->displayName : "Unknown";
}

std::string BrowserTypeWizardLabel(BrowserType type) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    return info != nullptr ? info->wizardLabel : "";
}
