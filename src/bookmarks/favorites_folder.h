// The Internet Explorer Favorites folder: a folder tree of Internet Shortcut files.
#pragma once

#include <string>
#include <vector>

class BookmarkNode;
class BookmarkRun;

// The address written for a feed without a link address, recognised when read back.
inline constexpr char kFeedNoticeAddress[] =
    "javascript: alert('RSS feeds are not supported in Internet Explorer');";

// Merges the entries of `folder` and its sub-folders into `parent`. An entry is at the top level
// when `parent` is the run's root. A missing folder reads as empty. True.
bool ReadFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run);

// Writes `parent`'s children into `folder`, in place: sub-folders are created, shortcuts
// (re)written, and with the run's deleteMissing the shortcuts of links seen in fewer than all
// sources removed. Files nobody names are left alone. Writes nothing into a missing folder. True.
bool WriteFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run);

// Full paths of the entries of `folder` (files and sub-folders) in file-system order, without
// hidden entries. `pattern` "*.*" takes every entry. A missing folder gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern);

// The "URL" value of the "InternetShortcut" section of `file`, at most 1023 characters; empty
// when the file, section or key is missing. Environment variables are not expanded.
std::string ReadShortcutUrl(const std::string& file);

// Sets that value, creating the file when needed and keeping its other lines; true on success.
bool WriteShortcutUrl(const std::string& file, const std::string& url);

// The current user's Favorites folder ($HOME/Favorites), created when it does not exist yet.
std::string FavoritesFolderPath();

// Copies `source` with everything in it into the new folder `target`; nothing happens when
// `target` exists. Symbolic links are not copied. Reports nothing.
void CopyFolderTree(const std::string& source, const std::string& target);

// Deletes the content of `folder` (sub-folders too with `removeSubfolders`), not the folder
// itself. True when everything went, and for a missing folder.
bool PurgeFolder(const std::string& folder, bool removeSubfolders);
