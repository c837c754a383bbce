// The browser list's rules: the Browsers key, consistency checks and the search for browsers.
#include "app/browser_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bookmarks/favorites_folder.h"
#include "bookmarks/places_database.h"
#include "platform/installed_programs.h"

namespace {

// Where the program files of each kind live on Linux. Mozilla's suite lives on as SeaMonkey;
// Netscape 6 and 7 installed into folders named after their version, the plain "netscape"
// command being the later one's.
ProgramSearch SearchFor(BrowserType type) {
    switch (type) {
        case BrowserType::Firefox:
        case BrowserType::FirefoxPlaces:
            return {{"firefox", "firefox-esr"},
                    {"/usr/lib/firefox*/firefox", "/usr/lib/firefox*/firefox-esr",
                     "/usr/lib64/firefox*/firefox", "/usr/local/lib/firefox*/firefox",
                     "/opt/firefox*/firefox"}};
        case BrowserType::Mozilla:
            return {{"mozilla", "seamonkey"},
                    {"/usr/lib/mozilla*/mozilla", "/usr/lib/seamonkey*/seamonkey",
                     "/usr/lib64/seamonkey*/seamonkey", "/usr/local/mozilla*/mozilla",
                     "/usr/local/seamonkey*/seamonkey", "/opt/mozilla*/mozilla",
                     "/opt/seamonkey*/seamonkey"}};
        case BrowserType::Netscape6:
            return {{"netscape6"}, {"/usr/local/netscape6*/netscape", "/opt/netscape6*/netscape"}};
        case BrowserType::Netscape7:
            return {{"netscape7", "netscape"},
                    {"/usr/local/netscape7*/netscape", "/opt/netscape7*/netscape",
                     "/usr/local/netscape/netscape", "/opt/netscape/netscape"}};
        case BrowserType::Chromium:
            return {
                {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
                 "google-chrome-beta", "google-chrome-unstable", "brave-browser", "microsoft-edge",
                 "microsoft-edge-beta", "microsoft-edge-dev", "vivaldi", "vivaldi-stable", "opera"},
                {"/usr/lib/chromium/chromium", "/opt/google/chrome*/chrome",
                 "/opt/brave.com/brave*/brave", "/opt/microsoft/msedge*/msedge",
                 "/opt/vivaldi*/vivaldi", "/usr/lib/x86_64-linux-gnu/opera/opera"}};
        default:
            return {};
    }
}

bool SameFileOrFolder(const std::string& a, const std::string& b) {
    std::string normalA = NormalisePath(a);
    std::string normalB = NormalisePath(b);
    if (normalA == normalB) {
        return true;
    }
    std::error_code error;
    if (std::filesystem::equivalent(normalA, normalB, error) && !error) {
        return true;
    }
    // A file that does not exist (yet) is still the same place when the folders that lead to
    // it are, links and all.
    const auto resolvedA = std::filesystem::weakly_canonical(a, error);
    if (error) {
        return false;
    }
    const auto resolvedB = std::filesystem::weakly_canonical(b, error);
    return !error && resolvedA == resolvedB;
}

}  // namespace

namespace browser_list_internal {

std::vector<std::string> FindInstalledBrowsers(BrowserType type, const std::string& root) {
    ProgramSearch search = SearchFor(type);
    if (search.names.empty() && search.installFiles.empty()) {
        return {};
    }
    const char* path = std::getenv("PATH");
    return installed_programs_internal::FindInstalledPrograms(search, path ? path : "", root);
}

}  // namespace browser_list_internal

std::string NormalisePath(std::string_view path) {
    if (path.empty()) {
        return "";
    }
    std::filesystem::path absolute(path);
    if (absolute.is_relative()) {
        std::error_code error;
        absolute = std::filesystem::current_path(error) / absolute;
    }
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::vector<int32_t> ParseBrowserNumbers(std::string_view browsers) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    while (start <= browsers.size()) {
        size_t end = browsers.find(';', start);
        if (end == std::string_view::npos) {
            end = browsers.size();
        }
        std::string piece(browsers.substr(start, end - start));
        char* rest = nullptr;
        long number = std::strtol(piece.c_str(), &rest, 10);
        if (!piece.empty() && rest != piece.c_str() && *rest == '\0') {
            number = std::clamp<long>(number, INT32_MIN, INT32_MAX);
            numbers.push_back(static_cast<int32_t>(number));
        }
        start = end + 1;
    }
    return numbers;
}

std::vector<std::string> FindInstalledBrowsers(BrowserType type) {
    return browser_list_internal::FindInstalledBrowsers(type, "");
}

bool IsBrowserNameFree(const BrowserList& browsers, std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const BrowserEntry& entry : browsers) {
        if (entry.Name == name) {
            return false;
        }
    }
    return true;
}

bool IsBookPathRegistered(const BrowserList& browsers, const std::string& bookPath) {
    std::string candidate = ResolveFavoritesPlaceholder(bookPath);
    for (const BrowserEntry& entry : browsers) {
        if (entry.BookPath.empty()) {
            continue;
        }
        std::string registered = ResolveFavoritesPlaceholder(entry.BookPath);
        if (entry.Type == BrowserType::FirefoxPlaces) {
            registered = PlacesDatabasePath(registered);
        }
        if (SameFileOrFolder(candidate, registered)) {
            return true;
        }
    }
    return false;
}
