// Loading any bookmark source into a tree, and saving a tree to any target, by source kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BookmarkNode;
class BookmarkRun;

// The source kinds of the bookmark files (the BrowserType numbers that have a format).
namespace source_kind {
constexpr int kFavorites = 1;
constexpr int kMozilla = 2;
constexpr int kBookset = 4;
constexpr int kNetscape6 = 6;
constexpr int kNetscape7 = 7;
constexpr int kFirefox = 8;
constexpr int kChromium = 10;
constexpr int kPlaces = 11;
}  // namespace source_kind

// True for the kinds kept in a Netscape bookmark file (2, 6, 7, 8).
bool IsNetscapeKind(int kind);

// Merges the source `path` of `kind` into `root`: a Favorites folder (1), a Bookset file (4), a
// Netscape bookmark file (2, 6, 7, 8), a Chromium Bookmarks file (10) or Firefox's places
// database (11). False when the source cannot be read (also a Netscape bookmark file that is not
// empty but holds nothing the reader knows), for other kinds, or when the run was asked to stop
// during the read (what was merged stays).
bool LoadBookmarks(int kind, const std::string& path, BookmarkNode& root, const BookmarkRun& run);

// Writes the tree below `root` to the target `path` of `kind`; `booksetName` is written into a
// Bookset file. Files are replaced atomically: on failure (false) the previous file is intact.
bool SaveBookmarks(int kind, const std::string& path, BookmarkNode* root,
                   const std::string& booksetName, const BookmarkRun& run);

// What a target holds of the tree after a save: the identities (ChildIdentity) of the nodes that
// reading it back gives, in no particular order.
using HeldIdentities = std::vector<uint64_t>;

// Saves one tree to several targets in a row, as SaveBookmarks does for each, formatting the
// text of a Netscape bookmark file once for all of them: every Netscape-family target gets the
// same bytes. The tree must not change while the saver is used.
class BookmarkSaver {
public:
    // `root` may be null (every save fails); it and `run` must outlive the saver.
    BookmarkSaver(BookmarkNode* root, const BookmarkRun& run) : root(root), run(run) {}
    BookmarkSaver(const BookmarkSaver&) = delete;
    BookmarkSaver& operator=(const BookmarkSaver&) = delete;

    // With `held`, it is replaced by what the target holds afterwards: the whole tree after a
    // file was written, less what a Chromium file or a places database cannot hold
    // (ChromiumGivesBack, PlacesGivesBack); nothing after a file could not be written; exactly
    // what was written into a Favorites folder, also when some of it failed.
    bool Save(int kind, const std::string& path, const std::string& booksetName,
              HeldIdentities* held = nullptr);

private:
    BookmarkNode* root;
    const BookmarkRun& run;
    std::string netscapeText;
    bool netscapeFormatted = false;
    HeldIdentities treeIdentities;
    bool treeIdentitiesCollected = false;
};
