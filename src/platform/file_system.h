// Files and folders as the program needs them: whole-file reads, atomic writes, folder listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// `folder` and `name` joined with the platform separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last component of `path` (everything after its last separator).
std::string_view FileNameOf(std::string_view path);

// The folder part of `path` (everything before its last separator), "." when it has none.
std::string FolderOf(std::string_view path);

// True when `path` names a folder, or a regular file; symbolic links are not followed.
bool IsRealFolder(const std::string& path);
bool IsRealFile(const std::string& path);

// True when `path` names a folder, or a regular file, following symbolic links.
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// True when `path` names anything at all, a dangling symbolic link included.
bool PathExists(const std::string& path);

// Reads the regular file `path` whole into `content`, byte for byte. False when it cannot be
// opened or read, or names a folder; `content` is then empty.
bool ReadWholeFile(const std::string& path, std::string& content);

// Replaces `path` with `content`: written to a new file in the same folder, flushed to disk and
// renamed over the target, so that a failure at any point leaves the previous file as it was.
// The new file keeps the mode of the file it replaces, made writable by its owner; a new file
// gets 0666 masked by the umask. A symbolic link at `path` is replaced, not followed.
// False when anything failed.
bool WriteFileAtomically(const std::string& path, std::string_view content);

// Creates the folder `path` (0777 masked by the umask); true when it exists as a folder afterwards.
bool CreateFolder(const std::string& path);

// Creates `path` with every missing parent folder; true when it exists as a folder afterwards.
bool CreateFolderTree(const std::string& path);

// Deletes a file (or a symbolic link itself); true on success.
bool RemoveFile(const std::string& path);

// Removes an empty folder; true on success.
bool RemoveFolder(const std::string& path);

enum class EntryType { File, Folder, Other };

// One entry of a folder listing; `Other` covers symbolic links, devices, sockets and pipes.
struct FolderEntry {
    std::string path;
    std::string name;
    EntryType type = EntryType::Other;
};

// The entries of `folder` in the order the file system lists them, without "." and ".." and
// without hidden entries (names starting with a dot). A missing folder gives an empty list.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// Deletes the file `path` and waits until its folder no longer names it on disk, so that the
// deletion survives a crash of the whole system. True when no file is left at `path` and, if
// one was deleted, that is on disk.
bool RemoveFileDurably(const std::string& path);

// Waits until what was written at `path` is on disk: for a file its folder entry (its content
// is flushed by WriteFileAtomically), for a folder everything on its file system. True on
// success.
bool FlushToDisk(const std::string& path);
