// The table of browser types: how each kind is named, offered and found on this system.
#include "app/browser_type_table.h"

namespace {

// Firefox's two kinds are one program.
ProgramSearch FirefoxPrograms() {
    // Shared by the Firefox and FirefoxPlaces rows, so both look for the same program files. The
    // first list holds bare names, the second absolute paths with '*' patterns, which also match a
    // suffixed folder such as /usr/lib/firefox-esr/firefox.
    return {{"firefox", "firefox-esr"},
            {"/usr/lib/firefox*/firefox", "/usr/lib/firefox*/firefox-esr",
             "/usr/lib64/firefox*/firefox", "/usr/local/lib/firefox*/firefox",
             "/opt/firefox*/firefox"}};
}

// Program files are looked for where Linux installs put them. Mozilla's suite lives on as
// SeaMonkey; Netscape 6 and 7 installed into folders named after their version, the plain
// "netscape" command being the later one's.
std::vector<BrowserTypeInfo> BuildTable() {
    // Rows are in the wizard's order, which BrowserTypes hands out unchanged. Designated
    // initializers must follow BrowserTypeInfo's field order, and a field left out keeps its
    // default: an empty text or an empty ProgramSearch. So Opera gets no command-line words and no
    // program search. BooksetFile, having neither display name nor wizard label, is named
    // "Unknown" and gets an empty label.
    return {
        {.type = BrowserType::InternetExplorer,
         .displayName = "Internet Explorer",
         .wizardLabel = "Internet Explorer",
         .browserWord = "favorites",
         .fileWord = "favorites",
         .transferName = "Internet Explorer"},
        {.type = BrowserType::Netscape6,
         .displayName = "Netscape 6",
         .wizardLabel = "Netscape 6",
         .browserWord = "netscape6",
         .programs = {{"netscape6"},
                      {"/usr/local/netscape6*/netscape", "/opt/netscape6*/netscape"}}},
        {.type = BrowserType::Netscape7,
         .displayName = "Netscape 7",
         .wizardLabel = "Netscape 7",
         .browserWord = "netscape7",
         .programs = {{"netscape7", "netscape"},
                      {"/usr/local/netscape7*/netscape", "/opt/netscape7*/netscape",
                       "/usr/local/netscape/netscape", "/opt/netscape/netscape"}}},
        {.type = BrowserType::Mozilla,
         .displayName = "Mozilla",
         .wizardLabel = "Mozilla (1.2 or newer)",
         .browserWord = "mozilla",
         .fileWord = "netscape",
         .transferName = "Mozilla",
         .programs = {{"mozilla", "seamonkey"},
                      {"/usr/lib/mozilla*/mozilla", "/usr/lib/seamonkey*/seamonkey",
                       "/usr/lib64/seamonkey*/seamonkey", "/usr/local/mozilla*/mozilla",
                       "/usr/local/seamonkey*/seamonkey", "/opt/mozilla*/mozilla",
                       "/opt/seamonkey*/seamonkey"}}},
        {.type = BrowserType::Firefox,
         .displayName = "Firefox",
         .wizardLabel = "Firefox",
         .browserWord = "firefox",
         .programs = FirefoxPrograms()},
        {.type = BrowserType::FirefoxPlaces,
         .displayName = "Firefox (places)",
         .wizardLabel = "Firefox (places database)",
         .browserWord = "places",
         .fileWord = "places",
         .transferName = "Firefox",
         .programs = FirefoxPrograms()},
        {.type = BrowserType::Chromium,
         .displayName = "Chromium",
         .wizardLabel = "Chromium, Chrome, Brave, Edge, Vivaldi, Opera",
         .browserWord = "chromium",
         .fileWord = "chromium",
         .transferName = "Chromium",
         .programs = {{"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
                       "google-chrome-beta", "google-chrome-unstable", "brave-browser",
                       "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev", "vivaldi",
                       "vivaldi-stable", "opera"},
                      {"/usr/lib/chromium/chromium", "/opt/google/chrome*/chrome",
                       "/opt/brave.com/brave*/brave", "/opt/microsoft/msedge*/msedge",
                       "/opt/vivaldi*/vivaldi", "/usr/lib/x86_64-linux-gnu/opera/opera"}}},
        {.type = BrowserType::Opera, .displayName = "Opera", .wizardLabel = "Opera (7 or newer)"},
        {.type = BrowserType::BooksetFile, .fileWord = "xml", .transferName = "Corvonest XML"},
    };
}

}  // namespace

const std::vector<BrowserTypeInfo>& BrowserTypes() {
    // Built on the first call and kept for the rest of the run; C++ runs this initialization once
    // even when threads arrive together. The rows never move, so pointers returned by
    // FindBrowserType stay valid.
    static const std::vector<BrowserTypeInfo> table = BuildTable();
    return table;
}

const BrowserTypeInfo* FindBrowserType(BrowserType type) {
    // A linear scan in which the first row with the kind wins. None, Remote and numbers outside
    // the enum match no row.
    for (const BrowserTypeInfo& info : BrowserTypes()) {
        if (info.type == type) {
            return &info;
        }
    }
    return nullptr;
}

std::string BrowserTypeDisplayName(BrowserType type) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    // Both a missing row and an empty displayName give "Unknown". For example BooksetFile (4) has
    // a row, but its displayName is empty.
    return info != nullptr && *info->displayName != '\0' ? info->displayName : "Unknown";
}

std::string BrowserTypeWizardLabel(BrowserType type) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    // A missing row gives an empty label, and a row without a wizardLabel, such as BooksetFile's,
    // gives its empty text as well.
    return info != nullptr ? info->wizardLabel : "";
}
