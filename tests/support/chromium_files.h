// Chromium Bookmarks files for tests, with checksums computed here, apart from the code under test.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_chromium {

using Links = std::vector<std::pair<std::string, std::string>>;  // title, address

// `text` (a Bookmarks file) with the placeholders "@MD5@" and "@SHA256@" replaced by the
// checksums of its bookmarks: every node of bookmark_bar, other and synced in pre-order, its id,
// its title in UTF-16 little-endian, "url" or "folder", and a link's address.
std::string StampChecksums(std::string text);

// A Bookmarks file as the browser writes it: the three roots, `bar` in the bookmarks bar, `other`
// in "Other bookmarks", ids from 4 on, checksum stamped.
std::string ChromiumFile(const Links& bar, const Links& other = {});

// `text` (a Bookmarks file) without its links to `url`, as the browser saves it after the user
// deleted them: checksums stamped again. `text` unchanged when it does not parse.
std::string WithoutLinksTo(const std::string& text, const std::string& url);

}  // namespace testing_chromium
