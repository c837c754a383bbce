// Files and folders as the program needs them: whole-file reads, atomic writes, folder listing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The largest file the program reads or copies whole: bookmark files, Booksets, settings,
// shortcuts and the backups' copies. Real bookmark files are tens of megabytes; a larger file is
// refused rather than held in memory.
inline constexpr size_t kMaxFileBytes = size_t{256} << 20;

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
bool FolderExists(const std::string& path);
bool IsFile(const std::string& path);

// True when `path` names anything at all, a dangling symbolic link included.
bool PathExists(const std::string& path);

// Reads the regular file `path` (symbolic links followed) whole into `content`, byte for byte.
// Only a regular file is opened, and without waiting: a folder, pipe, socket or device is refused
// at once, so a read never blocks. False when `path` is not a regular file, is larger than
// `maxBytes`, or cannot be opened or read; `content` is then empty.
bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes = kMaxFileBytes);

// Opens `path` as ReadWholeFile() does and hands its bytes to `take` in order, a piece at a time,
// never holding the whole file. False when the file is refused as ReadWholeFile() refuses it, a
// read failed, or `take` returned false.
bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& take,
                      size_t maxBytes = kMaxFileBytes);

// A file opened as ReadWholeFile() opens it, read from start to end as far as the reader asks at
// a time, into memory of the reader's choosing: a reader that uses the bytes as they come holds
// neither the whole file nor a second copy of any piece.
class FileReader {
public:
    // Opens `path`; IsOpen() is false when ReadWholeFile() would refuse it.
    explicit FileReader(const std::string& path, size_t maxBytes = kMaxFileBytes);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    bool IsOpen() const { return fd >= 0; }
    // The size the file had when it was opened; it may change while it is read.
    size_t SizeWhenOpened() const { return sizeWhenOpened; }

    // Reads the next bytes of the file into `into`, `room` of them or fewer where the file ends,
    // and returns how many: 0 once it ended, -1 when the file is not open, a read failed or more
    // than `maxBytes` came in all.
    ptrdiff_t Read(char* into, size_t room);

private:
    int fd = -1;
    size_t sizeWhenOpened = 0;
    size_t total = 0;  // the bytes read so far
    size_t maxBytes;
};

// Writes the whole of `content` to `fd`, going on after writes a signal interrupted. False when a
// write failed (errno says why); `written`, when given, is then told how much went before it.
bool WriteAll(int fd, std::string_view content, size_t* written = nullptr);

// Replaces `path` with `content`: written to a new file in the same folder, flushed to disk and
// renamed over the target, so that a failure at any point leaves the previous file as it was. A
// regular file at `path` that already holds exactly `content` is left as it is (true), its time
// and mode included.
// The new file keeps the mode of the file it replaces, made writable by its owner; a new file
// gets 0666 masked by the umask. A symbolic link at `path` is replaced, not followed; a pipe,
// socket, device or folder there is left alone and the write fails. The new file is one of the
// temporaries that RemoveStaleTemporaries() knows until it takes the target's name.
// False when anything failed.
bool WriteFileAtomically(const std::string& path, std::string_view content);

// A new content for the file `path`, handed over in pieces, that replaces the file as
// WriteFileAtomically() does: written to a temporary file beside it, flushed to disk and renamed
// over it at Commit(), so that the whole content is never needed in memory at once. While the
// pieces match what a regular file at `path` holds nothing is written, and a file that already
// holds exactly the content is left as it is, its time and mode included. What was not
// committed is removed with the object. One thread at a time may use it.
class FileReplacement {
public:
    explicit FileReplacement(std::string path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Appends `piece` to the new content. False once anything failed; later calls then do
    // nothing and Commit() fails.
    bool Append(std::string_view piece);

    // Waits until the content appended so far is on disk, unless the file at `path` holds it.
    // Commit() does it when it was not done since the last Append(). False on failure.
    bool Flush();

    // Gives the new content the name `path`. True when `path` holds the content afterwards; on
    // failure the previous file is as it was. A file found to hold the content that was changed
    // in place since fails the commit, one that another took the place of is replaced. Nothing
    // may be appended afterwards.
    bool Commit();

private:
    // Starts the temporary file with the bytes that matched the current file so far.
    bool StartTemporary();
    // Compares `piece` with the current file from `matched` on; false at the first difference.
    bool MatchesCurrent(std::string_view piece);

    std::string path;
    std::string temporary;
    int fd = -1;       // the temporary file, once the content differs from the current one
    int current = -1;  // the file at `path`, while the content matches it
    size_t currentSize = 0;
    // The file compared, as it was when opened: when another has taken its name since, that is
    // replaced; when it was changed in place, the commit fails.
    std::array<int64_t, 4> currentMark{};
    size_t matched = 0;           // the bytes appended while `current` was open, all matching it
    size_t written = 0;           // the bytes in the temporary file
    size_t writebackStarted = 0;  // of those, the bytes the disk was asked to take
    bool failed = false;
    bool flushed = false;
};

// Replaces `target` with a copy of the regular file `source`, as WriteFileAtomically() does, read
// and written piece by piece. False when `source` is refused as ReadWholeFile() refuses it (larger
// than `maxBytes` included) or anything failed; `target` is then as it was.
bool CopyFileAtomically(const std::string& source, const std::string& target,
                        size_t maxBytes = kMaxFileBytes);

// Creates `target`, which must not exist yet, as a copy of the regular file `source` (refused as
// ReadWholeFile() refuses it), without waiting for the disk: meant for files inside a
// StagingFolder, flushed together (FlushToDisk) before the folder takes its real name. False when
// anything failed; no file is left at `target` then.
bool CopyFileInto(const std::string& source, const std::string& target,
                  size_t maxBytes = kMaxFileBytes);

// Gives the file `existing` the further name `target` (a hard link; a symbolic link at `existing`
// is linked itself). False when `target` exists or the file system refuses, across file systems
// too.
bool LinkFile(const std::string& existing, const std::string& target);

// True when `first` and `second` are regular files (symbolic links followed) of the same bytes,
// no longer than `maxBytes`.
bool SameFileContent(const std::string& first, const std::string& second,
                     size_t maxBytes = kMaxFileBytes);

// Renames `from` to `to` when nothing exists at `to`; false otherwise or on failure.
bool RenameToFreeName(const std::string& from, const std::string& to);

// A hidden folder of the program's own inside `parent`, to build something in that takes its
// real name (RenameToFreeName) only when it is complete. While the object lives the folder is
// marked as in use, so RemoveStaleTemporaries() leaves it alone; when it goes, the folder goes
// with whatever is still inside it.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& parent);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // The folder; empty when it could not be created.
    const std::string& Path() const { return path; }

private:
    std::string path;
    int lock = -1;
};

// Replaces many files as WriteFileAtomically() replaces one, but waits for the disk once for all
// of them: each new content is written into a StagingFolder made in `stagingParent` when needed,
// everything staged is flushed to disk together at Commit(), and only then does each file take
// its target's name. Until then no target changes; a crash leaves the targets as they were and a
// staging folder that RemoveStaleTemporaries() removes. `stagingParent` belongs on the targets'
// file system (a target elsewhere is copied in place atomically instead). One thread uses it;
// what was not committed is thrown away with the object.
class FileBatch {
public:
    explicit FileBatch(std::string stagingParent);
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;
    ~FileBatch();

    // Stages `content` to replace `path` at Commit(). A regular file at `path` that already holds
    // it stays as it is and counts as done. When no staging folder can be made, the file is
    // written at once by WriteFileAtomically(). False, with nothing added, when the file could not
    // be staged (or written) or a pipe, device or folder is at `path`.
    bool Add(const std::string& path, std::string_view content);

    // The number of files added since the last Commit().
    size_t Size() const { return entries.size(); }

    // Flushes every staged file to disk at once, then renames each over its target in the order
    // they were added. Returns, for each file added, whether it is now at its target; a target
    // whose file did not arrive is as it was. The batch is empty afterwards.
    std::vector<bool> Commit();

private:
    struct Entry {
        std::string target;
        std::string staged;  // empty when nothing is left to do
        bool done = false;
    };

    std::string stagingParent;
    std::unique_ptr<StagingFolder> staging;
    bool stagingFailed = false;
    std::vector<Entry> entries;
};

// Removes what a process killed in the middle of WriteFileAtomically(), CopyFileAtomically(), a
// FileBatch or a StagingFolder leaves behind: entries of `folder` named as those name their
// temporaries, owned by this user, last changed before `before` and not in use by a live writer.
// With `depth` above 0, visible sub-folders are searched too, that many levels down. Symbolic links
// are neither followed nor removed. Returns the number of entries removed.
int RemoveStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point before,
                           int depth = 0);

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
