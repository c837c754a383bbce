// The Bookset file: the program's own XML bookmark format, read by a small element scanner.
#pragma once

#include <string>
#include <string_view>

class BookmarkNode;
class FormattedText;

// Writes the tree below `root` as a Bookset file named `booksetName` to `path`, replacing the
// previous file atomically. False when the file could not be written; the old one then stays.
bool SaveBookset(const std::string& path, const BookmarkNode& root, const std::string& booksetName);

// Merges the Bookset file `path` into `root`. False only when the file cannot be read.
bool ReadBooksetFile(const std::string& path, BookmarkNode& root);

// Merges the text of a Bookset file into `root`. Never fails on malformed text: what is
// recognised is merged, the rest dropped; a text without "<BookSet" merges nothing. True.
bool ParseBookset(std::string_view text, BookmarkNode& root);

// The whole text of a Bookset file for the tree below `root`.
std::string FormatBookset(const BookmarkNode& root, const std::string& booksetName);

// The same text, written into `out`, which may hand it on in pieces; finishes `out`.
void FormatBookset(FormattedText& out, const BookmarkNode& root, const std::string& booksetName);

namespace bookset_file_internal {

// The element scanner: reads elements of `text` from `position` (moved on) into `parent`, a
// folder at nesting `depth`, up to the end tag of that folder, which it leaves unread. Folders
// deeper than kMaxFolderDepth are read into the deepest folder that fits.
void ScanElements(std::string_view text, size_t& position, BookmarkNode& parent, int depth);

}  // namespace bookset_file_internal
