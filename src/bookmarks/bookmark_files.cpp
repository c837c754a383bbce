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

bool IsNetscapeKind(int kind) {
    return kind == source_kind::kMozilla || kind == source_kind::kNetscape6 ||
           kind == source_kind::kNetscape7 || kind == source_kind::kFirefox;
}

bool LoadBookmarks(int kind, const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    if (kind == source_kind::kFavorites) {
        return ReadFavorites(path, root, run);
    }
    if (kind == source_kind::kBookset) {
        return ReadBooksetFile(path, root);
    }
    if (kind == source_kind::kChromium) {
        return ReadChromiumFile(path, root, run);
    }
    if (kind == source_kind::kPlaces) {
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

bool SaveBookmarks(int kind, const std::string& path, BookmarkNode* root,
                   const std::string& booksetName, const BookmarkRun& run) {
    return BookmarkSaver(root, run).Save(kind, path, booksetName);
}

bool BookmarkSaver::Save(int kind, const std::string& path, const std::string& booksetName,
                         HeldIdentities* held) {
    if (held != nullptr) {
        held->clear();
    }
    if (root == nullptr) {
        return false;
    }
    if (kind == source_kind::kFavorites) {
        return WriteFavorites(path, *root, run, held);
    }
    bool written = false;
    if (kind == source_kind::kBookset) {
        written = SaveBookset(path, *root, booksetName);
    } else if (IsNetscapeKind(kind)) {
        if (!netscapeFormatted) {
            netscapeText = FormatNetscape(*root);
            netscapeFormatted = true;
        }
        written = WriteFileAtomically(path, netscapeText);
    } else if (kind == source_kind::kChromium) {
        written = SaveChromiumFile(path, *root, run);
    } else if (kind == source_kind::kPlaces) {
        written = WritePlaces(path, *root, run);
    }
    if (!written || held == nullptr) {
        return written;
    }
    // These leave out what they cannot hold: its absence from them is no deletion.
    if (kind == source_kind::kChromium) {
        CollectIdentities(*root, ChromiumGivesBack, *held);
    } else if (kind == source_kind::kPlaces) {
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
