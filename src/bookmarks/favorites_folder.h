// The Internet Explorer Favorites folder: a folder tree of Internet Shortcut files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BookmarkNode;
class BookmarkRun;

// The address written for a feed without a link address, recognised when read back.
inline constexpr char kFeedNoticeAddress[] =
    "javascript: alert('RSS feeds are not supported in Internet Explorer');";

// Merges the entries of `folder` and its sub-folders into `parent`: sub-folders (whole name) and
// ".url" files holding an address, also an empty one (a link without address is written so);
// other files, hidden entries and symbolic links are skipped. An
// entry is at the top level when `parent` is the run's root; there the sub-folder Links is the
// toolbar folder, and below it a sub-folder named as a toolbar folder of its parent is written
// (see WriteFavorites). Sub-folders deeper than kMaxFolderDepth below `parent` are merged but not
// read. A missing folder reads as empty. False, at once, when the run was asked to stop (what was
// merged stays); true otherwise.
bool ReadFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run);

// Writes `parent`'s children into `folder`, in place: sub-folders are created, shortcuts written
// atomically (left untouched when they already hold the address), and with the run's
// deleteMissing the shortcuts of links seen in fewer than all sources removed. The toolbar folder
// of the top level goes to its Links sub-folder, which no other entry of the top level may use;
// a toolbar folder deeper down is written as an ordinary folder. Files nobody names are left
// alone; symbolic links inside `folder` are never written through or entered. A node whose file
// name had to be made safe, or numbered because an earlier sibling holds that name (a folder, or
// a shortcut with another address), gets the name used as its `ieName`, so that reading it back
// finds it. Failures of single files leave them as they were, and the writer goes on with the
// others. `parent` must be the run's root when `held` is given: it gets the identities
// (ChildIdentity) of the nodes the folder holds afterwards, those the reader finds again. A
// shortcut whose extension is written in other letters ("NAME.URL") is rewritten in place. Writes
// nothing into a missing folder (true). False when a shortcut or folder could not be written or
// deleted.
bool WriteFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run,
                    std::vector<uint64_t>* held = nullptr);

// Full paths of the entries of `folder` (files, sub-folders and any other entry) in file-system
// order, without hidden entries. `pattern` "*.*" or "*" takes every entry; other patterns are
// shell wildcards matched ignoring case. A missing folder gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern);

// The "URL" value of the "InternetShortcut" section of `file`, whole, without CR characters (as
// WriteShortcutUrl writes it); empty when the file, section or key is missing. Where Windows kept
// the Unicode form of the address (the "URL" of "InternetShortcut.W", in UTF-7), that form is
// read, in UTF-8. UTF-16 files with a byte order mark are read too. Environment variables are not
// expanded.
std::string ReadShortcutUrl(const std::string& file);

// Sets that value (line breaks dropped; quoted when its ends would not read back otherwise),
// creating the file when needed and keeping its other lines, its Unicode form (written again in
// UTF-7 from the new value) and its encoding. A file that already holds `url`, as ReadShortcutUrl
// reads it, is not written at all; otherwise the file is replaced atomically, and a symbolic link
// at `file` is replaced rather than written through. True on success; on failure the previous
// file is intact.
bool WriteShortcutUrl(const std::string& file, const std::string& url);

// The current user's Favorites folder ($HOME/Favorites, the password database's home when HOME
// is unset), created when it does not exist yet. Empty when no home folder is known.
std::string FavoritesFolderPath();

// The placeholder a registered browser's bookmark location may hold instead of a path.
inline constexpr char kFavoritesPlaceholder[] = "$FAVORITES$";

// `bookPath` as a real location: FavoritesFolderPath() when it is exactly the placeholder (letter
// case counts), otherwise `bookPath` unchanged; a path that merely contains the placeholder names
// a folder of that name.
std::string ResolveFavoritesPlaceholder(const std::string& bookPath);

// Copies `source` with everything in it into the new folder `target` (created with its missing
// parents); nothing happens when `target` exists. Hidden entries and symbolic links are not
// copied; a file that cannot be copied is skipped. False when `target` existed or could not be
// created, or a file was skipped.
bool CopyFolderTree(const std::string& source, const std::string& target);

// Deletes the content of `folder` (sub-folders too with `removeSubfolders`), not the folder
// itself; symbolic links inside are deleted themselves, never followed. Hidden entries stay.
// True when everything went, and for a missing folder.
bool PurgeFolder(const std::string& folder, bool removeSubfolders);

namespace favorites_folder_internal {

// `key` as a name that stays inside its folder and visible to the reader: "/" and NUL bytes
// removed, every run of other control characters made one blank, then leading dots and white
// space at both ends removed, cut to fit a file name with its extension (never inside a UTF-8
// character); "_" when nothing is left.
std::string SafeFileName(std::string_view key);

}  // namespace favorites_folder_internal
