// Loading any bookmark source into a tree, and saving a tree to any target, by source kind.
#include "bookmarks/bookmark_files.h"

#include <algorithm>

#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookset_file.h"
#include "bookmarks/chromium_file.h"
#include "bookmarks/favorites_folder.h"
#include "bookmarks/netscape_file.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"

bool LoadBookmarks(BrowserType kind, const std::string& path, BookmarkNode& root,
                   const BookmarkRun& run) {
    if (kind == BrowserType::InternetExplorer) {
        return ReadFavorites(path, root, run);
    }
    if (kind == BrowserType::BooksetFile) {
        return ReadBooksetFile(path, root);
    }
    if (kind == BrowserType::Chromium) {
        return ReadChromiumFile(path, root, run);
    }
    if (kind == BrowserType::FirefoxPlaces) {
        return ReadPlaces(path, root, run);
    }
    if (!IsNetscapeKind(kind)) {
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        return false;
    }
    return ReadNetscape(text, root, run);
}

bool SaveBookmarks(BrowserType kind, const std::string& path, BookmarkNode* root,
                   const std::string& booksetName, const BookmarkRun& run) {
    return BookmarkSaver(root, run).Save(kind, path, booksetName);
}

bool BookmarkSaver::Save(BrowserType kind, const std::string& path, const std::string& booksetName,
                         HeldIdentities* held) {
    if (held != nullptr) {
        held->clear();
    }
    if (root == nullptr) {
        return false;
    }
    if (kind == BrowserType::InternetExplorer) {
        return WriteFavorites(path, *root, run, held);
    }
    bool written = false;
    if (kind == BrowserType::BooksetFile) {
        written = SaveBookset(path, *root, booksetName);
    } else if (IsNetscapeKind(kind)) {
        if (!netscapeFormatted) {
            netscapeText = FormatNetscape(*root);
            netscapeFormatted = true;
        }
        written = WriteFileAtomically(path, netscapeText);
    } else if (kind == BrowserType::Chromium) {
        written = SaveChromiumFile(path, *root, run);
    } else if (kind == BrowserType::FirefoxPlaces) {
        written = WritePlaces(path, *root, run);
    }
    if (!written || held == nullptr) {
        return written;
    }
    // These leave out what they cannot hold: its absence from them is no deletion.
    if (kind == BrowserType::Chromium) {
        CollectIdentities(*root, ChromiumGivesBack, *held);
    } else if (kind == BrowserType::FirefoxPlaces) {
        CollectIdentities(*root, PlacesGivesBack, *held);
    } else {
        if (!treeIdentitiesCollected) {
            CollectIdentities(*root, treeIdentities);
            std::sort(treeIdentities.begin(), treeIdentities.end());
            treeIdentitiesCollected = true;
        }
        *held = treeIdentities;
    }
    return true;
}
