// The Bookmarks file of the Chromium family (Chromium, Chrome, Brave, Edge, Vivaldi, Opera):
// a JSON reader and writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BookmarkNode;
class BookmarkRun;

// The tree shape is the one the browser's own HTML export gives: the bookmarks bar is the
// toolbar folder, the children of "Other bookmarks" are the top level, and a non-empty "Mobile
// bookmarks" root is a folder of that name after them.

// True when the browser keeps `node` when it loads its Bookmarks file: every folder, and a link
// whose address it takes for a valid URL (checked conservatively: when in doubt, false). Feeds
// and such links are never written into the file, so their absence from it is no deletion.
bool ChromiumCanHold(const BookmarkNode& node);

// Merges the Bookmarks file `path` into `root`. False, with nothing merged, when the file cannot
// be read or is not one to trust: JSON that does not parse (or nests deeper than the browser
// reads), a version other than 1, one of the roots bookmark_bar, other and synced missing, or a
// stored checksum that does not match the bookmarks. Also false when the run is asked to stop
// (what was merged stays). Links the browser would drop on loading are left out. After a
// successful read, `run` keeps the parsed file until SaveChromiumFile() of the same path (or
// its own end).
bool ReadChromiumFile(const std::string& path, BookmarkNode& root, const BookmarkRun& run);

// Writes the tree below `root` into the Bookmarks file `path`, replacing it atomically. Every
// node the file already had keeps its id, guid, dates, meta_info and unknown members, in their
// order; unknown roots and top-level members stay as they were. New nodes get fresh ids and
// random UUIDs, folders whose children changed a new date_modified, and the checksums are
// recomputed. A missing file is created. A file that would be written back as the same JSON value
// is left as it is, byte for byte. False, with nothing written, when the existing file is not one
// ReadChromiumFile would read, or when the write failed. When `run` read the file and it still
// holds the same text, what the reading parsed and checked is used instead of a new parse.
bool SaveChromiumFile(const std::string& path, const BookmarkNode& root, const BookmarkRun& run);

// True when a Bookmarks file written from a tree gives `node` back when it is read, at its place
// in the tree, provided its parent comes back (`level` is 1 for the children of the root): what
// ChromiumCanHold() accepts, but no toolbar folder below the top level (written as a plain
// folder), no folder nested deeper than the file nests folders (the writer moves its content up)
// and no top-level folder holding only what the browser cannot hold (the mobile bookmarks are
// read only when they hold something).
bool ChromiumGivesBack(const BookmarkNode& node, int level);

namespace chromium_file_internal {

// ReadChromiumFile() on the text of a file.
bool ParseChromium(std::string text, BookmarkNode& root, const BookmarkRun& run);

// The text of a Bookmarks file for the tree below `root`, built on the file `existing` (empty
// for a new file), with `now` (microseconds since 1601-01-01 UTC) as the date of every change.
// nullopt when `existing` is not empty and not a file ParseChromium() would read.
std::optional<std::string> FormatChromium(const BookmarkNode& root, std::string existing,
                                          int64_t now);

// A date of the file (microseconds since 1601-01-01 UTC, as a decimal text) in the seconds
// since 1970 of the tree, and back. Zero, unreadable texts and dates before 1970 give 0;
// dates past 2038 give the largest value the tree holds.
int32_t SecondsFromChromiumTime(std::string_view microseconds);
int64_t ChromiumTimeFromSeconds(int32_t seconds);

// True when the browser takes `url` for a valid address (see ChromiumCanHold).
bool IsChromiumUrl(std::string_view url);

}  // namespace chromium_file_internal
