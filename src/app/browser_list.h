// The browser list's rules: the Browsers key, consistency checks and the search for browsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_entry.h"

// The browser numbers of a Browsers value ("1;2;5;"), in their order: every piece between ";"
// that strtol (base 10) reads whole, leading blanks and a sign included, with nothing left over;
// other pieces, the empty one after the last ";" among them, are skipped. A number beyond the
// 32-bit range gives the nearest limit.
std::vector<int32_t> ParseBrowserNumbers(std::string_view browsers);

// The program files of the installed browsers of kind `type`, without repeats: on $PATH first,
// then in the usual install folders (/usr/lib/firefox*/, /opt/firefox/, /usr/lib/seamonkey/,
// /opt/google/chrome/, ...). Only existing executable files; empty for the kinds without
// detection (Internet Explorer, Opera and the kinds that are not browsers). Reports nothing.
// A Chromium-family browser needs none: its profiles are found by FindChromiumProfiles().
std::vector<std::string> FindInstalledBrowsers(BrowserType type);

// True when `name` may name a new browser: not empty and different from every registered name
// (compared with letter case).
bool IsBrowserNameFree(const BrowserList& browsers, std::string_view name);

// True when `bookPath` is the same file or folder as the BookPath of a registered browser: both
// made absolute and normalised ("." and ".." resolved, repeated and trailing separators dropped)
// and compared as they are (letter case counts), or, when both exist, found to be one file
// (symbolic and hard links followed), or, when one does not exist, found in the same place once
// the symbolic links of the existing folders on their way are resolved. The placeholder
// "$FAVORITES$" stands for FavoritesFolderPath(), and a Firefox places browser registered with its
// profile folder for the places.sqlite in it.
bool IsBookPathRegistered(const BrowserList& browsers, const std::string& bookPath);

// `path` made absolute against the working folder and normalised as IsBookPathRegistered() says.
std::string NormalisePath(std::string_view path);

namespace browser_list_internal {

// FindInstalledBrowsers() with the install folders looked for below `root`.
std::vector<std::string> FindInstalledBrowsers(BrowserType type, const std::string& root);

}  // namespace browser_list_internal
