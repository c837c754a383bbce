// Loading any bookmark source into a tree, and saving a tree to any target, by source kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmarks/browser_type.h"

class BookmarkNode;
class BookmarkRun;

// Merges the source `path` of `kind` into `root`: a Favorites folder (InternetExplorer), a
// Bookset file (BooksetFile), a Netscape bookmark file (IsNetscapeKind), a Chromium Bookmarks
// file (Chromium) or Firefox's places database (FirefoxPlaces). False when the source cannot be
// read (also a Netscape bookmark file that is not empty but holds nothing the reader knows), for
// other kinds, or when the run was asked to stop during the read (what was merged stays).
bool LoadBookmarks(BrowserType kind, const std::string& path, BookmarkNode& root,
                   const BookmarkRun& run);

// Writes the tree below `root` to the target `path` of `kind`; `booksetName` is written into a
// Bookset file. Files are replaced atomically: on failure (false) the previous file is intact.
bool SaveBookmarks(BrowserType kind, const std::string& path, BookmarkNode* root,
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
    bool Save(BrowserType kind, const std::string& path, const std::string& booksetName,
              HeldIdentities* held = nullptr);

private:
    BookmarkNode* root;
    const BookmarkRun& run;
    std::string netscapeText;
    bool netscapeFormatted = false;
    HeldIdentities treeIdentities;
    bool treeIdentitiesCollected = false;
};
