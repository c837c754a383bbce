// The browser list's rules: the Browsers key, consistency checks and the search for browsers.
#include "app/browser_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/browser_type_table.h"
#include "bookmarks/favorites_folder.h"
#include "bookmarks/places_database.h"
#include "platform/installed_programs.h"

namespace {

// The checks go from cheapest to dearest: equal normalised strings, then the same existing file,
// then the same resolved place.
bool SameFileOrFolder(const std::string& a, const std::string& b) {
    std::string normalA = NormalisePath(a);
    std::string normalB = NormalisePath(b);
    if (normalA == normalB) {
        return true;
    }
    // equivalent() sets `error` when either path does not exist, and then falls through to the
    // resolved comparison.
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

// A kind without program names and install files is not searched at all. An unset PATH is searched
// as an empty one.
std::vector<std::string> FindInstalledBrowsers(BrowserType type, const std::string& root) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    if (info == nullptr || (info->programs.names.empty() && info->programs.installFiles.empty())) {
        return {};
    }
    const char* path = std::getenv("PATH");
    return installed_programs_internal::FindInstalledPrograms(info->programs, path ? path : "",
                                                              root);
}

}  // namespace browser_list_internal

std::string NormalisePath(std::string_view path) {
    // An empty path stays empty rather than turning into the working folder.
    if (path.empty()) {
        return "";
    }
    std::filesystem::path absolute(path);
    if (absolute.is_relative()) {
        std::error_code error;
        absolute = std::filesystem::current_path(error) / absolute;
    }
    std::string normal = absolute.lexically_normal().string();
    // For example, "/a/b/" becomes "/a/b". The size check keeps the root "/" from becoming empty.
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::vector<int32_t> ParseBrowserNumbers(std::string_view browsers) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    // Using `<=` also examines the piece after the last ";". For "1;x;5" the pieces "1", "x" and
    // "5" give [1, 5].
    while (start <= browsers.size()) {
        size_t end = browsers.find(';', start);
        if (end == std::string_view::npos) {
            end = browsers.size();
        }
        std::string piece(browsers.substr(start, end - start));
        char* rest = nullptr;
        long number = std::strtol(piece.c_str(), &rest, 10);
        // strtol skips leading blanks, so " 7" gives 7. "3a" leaves "a" unread and is skipped.
        if (!piece.empty() && rest != piece.c_str() && *rest == '\0') {
            // "99999999999" gives 2147483647.
            number = std::clamp<long>(number, INT32_MIN, INT32_MAX);
            numbers.push_back(static_cast<int32_t>(number));
        }
        start = end + 1;
    }
    return numbers;
}

std::vector<std::string> FindInstalledBrowsers(BrowserType type) {
    // An empty root looks for the install folders at their real places.
    return browser_list_internal::FindInstalledBrowsers(type, "");
}

bool IsBrowserNameFree(const BrowserList& browsers, std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const BrowserEntry& entry : browsers) {
        // The comparison is byte for byte, so "Firefox" and "firefox" can both be registered.
        if (entry.Name == name) {
            return false;
        }
    }
    return true;
}

bool IsBookPathRegistered(const BrowserList& browsers, const std::string& bookPath) {
    std::string candidate = ResolveFavoritesPlaceholder(bookPath);
    for (const BrowserEntry& entry : browsers) {
        // An entry with no BookPath can never match, so it is skipped.
        if (entry.BookPath.empty()) {
            continue;
        }
        std::string registered = ResolveFavoritesPlaceholder(entry.BookPath);
        if (entry.Type == BrowserType::FirefoxPlaces) {
            // A places entry registered with its profile folder is compared as the database inside
            // that folder.
            registered = PlacesDatabasePath(registered);
        }
        if (SameFileOrFolder(candidate, registered)) {
            return true;
        }
    }
    return false;
}
