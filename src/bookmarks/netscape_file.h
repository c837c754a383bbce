// The Netscape bookmark file (bookmarks.html) of the Mozilla family: line reader and writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class BookmarkNode;
class BookmarkRun;

// Splits a file's text into lines at every LF; a CR before the LF stays with its line, and the
// text after the last LF is the last line, even when empty.
std::vector<std::string_view> SplitLines(std::string_view text);

// Reads elements from `lines` starting at `index` and merges them into `parent`, descending into
// folders; returns at the line that ends the current folder (leaving `index` on it) or at the
// end. False, at once, when the run was asked to stop (what was merged stays).
bool ReadNetscape(const std::vector<std::string_view>& lines, size_t& index, BookmarkNode& parent,
                  const BookmarkRun& run);

// Resets `node` and fills it from the link or folder element on `line`; true when there was one.
bool ParseNetscapeLine(BookmarkNode& node, std::string_view line);

// Appends the elements of `parent`'s children at `depth` (0 for the root's children) to `out`.
bool WriteNetscape(std::string& out, BookmarkNode& parent, int depth);

// The whole text of a Netscape bookmark file for the tree below `root`.
std::string FormatNetscape(BookmarkNode& root);
