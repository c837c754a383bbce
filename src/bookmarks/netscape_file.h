// The Netscape bookmark file (bookmarks.html) of the Mozilla family: line reader and writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class BookmarkNode;
class BookmarkRun;

// Splits a file's text into lines at every LF; a CR before the LF stays with its line, and the
// text after the last LF is the last line, even when empty. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// Reads elements from `lines` starting at `index` and merges them into `parent`, descending into
// folders; returns true at the line that ends the current folder (leaving `index` on it) or at
// the end. A line holding "<dl>" in any case is skipped whole; the line below an element that
// starts with "<DD>" gives its description. Folders nested deeper than kMaxFolderDepth below
// `parent` are merged but not descended into: their content goes to the deepest folder that
// fits. Never fails on malformed input; false, at once, only when the run was asked to stop
// (polled once per line; what was merged stays).
bool ReadNetscape(const std::vector<std::string_view>& lines, size_t& index, BookmarkNode& parent,
                  const BookmarkRun& run);

// Resets `node` and fills it from the link ("<A") or folder ("<H3") element on `line`: kind,
// attributes through SetAttribute, and the title up to the next "<" as the name, entities kept.
// True when there was such an element.
bool ParseNetscapeLine(BookmarkNode& node, std::string_view line);

// Appends the elements of `parent`'s children at `depth` (0 for the root's children) to `out`.
// Texts go out as held, except that a double quote inside an attribute value is written as
// "&quot;". Trims trailing white space off each node's `mozillaTags` field. Always true.
bool WriteNetscape(std::string& out, BookmarkNode& parent, int depth);

// The whole text of a Netscape bookmark file for the tree below `root`: the fixed header, the
// elements and the closing list line. Trims `mozillaTags` fields as WriteNetscape does.
std::string FormatNetscape(BookmarkNode& root);
