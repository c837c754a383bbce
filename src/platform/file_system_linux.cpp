// Files and folders on Linux, through POSIX calls.
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much a replacement writes before it asks the disk to start taking it.
constexpr size_t kWritebackStep = 1024 * 1024;

constexpr char kSeparator = '/';

// Every temporary the program makes is named so: short and hidden, since the target's name may
// already use up the length a name can have. mkstemp and mkdtemp fill in letters and digits.
constexpr std::string_view kTemporaryPrefix = ".corvonest-";
constexpr std::string_view kTemporaryTemplate = "XXXXXX";

std::string TemporaryPattern(const std::string& folder) {
    std::string name(kTemporaryPrefix);
    name += kTemporaryTemplate;
    return JoinPath(folder, name);
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryTemplate.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) {
        return false;
    }
    for (char c : name.substr(kTemporaryPrefix.size())) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

mode_t CurrentUmask() {
    // umask can only be read by setting it; put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Flushes the entries of `folder` to disk, or with `wholeFileSystem` everything on its file
// system.
bool SyncFolder(const std::string& folder, bool wholeFileSystem) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = (wholeFileSystem ? syncfs(fd) : fsync(fd)) == 0;
    close(fd);
    return ok;
}

// Opens `path` for reading when it is a regular file. A pipe would block open() until a writer
// came and a device may act on being opened, so nothing else is opened at all; the check is
// repeated on what was opened, in case the entry changed in between. -1 when refused.
int OpenRegularFile(const std::string& path, struct stat& info) {
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads `fd` to its end, handing each piece to `take`; false on a read error, when `take`
// refuses, or once more than `maxBytes` arrived (a file may grow while it is read).
bool ReadPieces(int fd, size_t maxBytes, const std::function<bool(std::string_view)>& take) {
    char buffer[64 * 1024];
    size_t total = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        total += static_cast<size_t>(got);
        if (total > maxBytes || !take(std::string_view(buffer, static_cast<size_t>(got)))) {
            return false;
        }
    }
}

// Has the kernel map the pages wholly inside `buffer` at once, as writing them would, instead of
// one page fault at a time as they are written: about a fifth of reading a bookmark file of tens
// of megabytes into a fresh buffer. Kernels before 5.14 refuse, and the pages fault in as before.
void PrefaultForWriting(char* buffer, size_t size) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(buffer) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(pageSize - 1);
    if (start < end) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
}

// True unless a pipe, device or folder is at `path`: those are no files to replace.
bool IsReplaceable(const std::string& path) {
    struct stat existing;
    return lstat(path.c_str(), &existing) != 0 || S_ISREG(existing.st_mode) ||
           S_ISLNK(existing.st_mode);
}

// The mode a file replacing `path` gets: that of the file there, made writable by its owner, or
// 0666 masked by the umask for a new one.
mode_t ReplacementMode(const std::string& path) {
    struct stat previous;
    if (stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
        return (previous.st_mode & 07777) | S_IWUSR;
    }
    return 0666 & ~CurrentUmask();
}

// True when `path` is a regular file (not a symbolic link) holding exactly `content`.
bool HoldsContent(const std::string& path, std::string_view content) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<size_t>(info.st_size) != content.size()) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    size_t at = 0;
    const bool same = ReadPieces(fd, content.size(),
                                 [&](std::string_view piece) {
                                     if (content.substr(at, piece.size()) != piece) {
                                         return false;
                                     }
                                     at += piece.size();
                                     return true;
                                 }) &&
                      at == content.size();
    close(fd);
    return same;
}

// What tells a file's versions apart: its device, inode, size and modification time.
std::array<int64_t, 4> FileMark(const struct stat& info) {
    return {static_cast<int64_t>(info.st_dev), static_cast<int64_t>(info.st_ino),
            static_cast<int64_t>(info.st_size),
            int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

// Appends the first `count` bytes of the file `in` to `out`: in the kernel where it can, else
// through a buffer.
bool CopyBeginning(int in, int out, size_t count) {
    off_t from = 0;
    while (static_cast<size_t>(from) < count) {
        const ssize_t copied =
            copy_file_range(in, &from, out, nullptr, count - static_cast<size_t>(from), 0);
        if (copied > 0 || (copied < 0 && errno == EINTR)) {
            continue;
        }
        if (copied == 0 ||
            (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) {
            return false;  // the file shrank, or could not be read or written
        }
        break;
    }
    char buffer[64 * 1024];
    while (static_cast<size_t>(from) < count) {
        const ssize_t got =
            pread(in, buffer, std::min(sizeof buffer, count - static_cast<size_t>(from)), from);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || !WriteAll(out, std::string_view(buffer, static_cast<size_t>(got)))) {
            return false;
        }
        from += got;
    }
    return true;
}

// A new temporary file in the folder of `path`, named in `temporary`; -1 on failure. It stays
// locked until it has its final name: a cleanup at a run's start never takes it.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    temporary = TemporaryPattern(FolderOf(path));
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
    }
    return fd;
}

// Replaces `path` with what `fill` writes into a new temporary file of the same folder.
bool ReplaceFile(const std::string& path, const std::function<bool(int)>& fill) {
    if (!IsReplaceable(path)) {
        return false;
    }
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        return false;
    }
    const mode_t mode = ReplacementMode(path);
    // The content is on disk before it takes the target's name, so a crash leaves the old file
    // or the new one, never a part of either.
    const bool written = fill(fd) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const bool renamed = written && rename(temporary.c_str(), path.c_str()) == 0;
    if (!renamed) {
        unlink(temporary.c_str());
    }
    close(fd);
    return renamed;
}

int RemoveTreeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// Removes `path` with everything below it; symbolic links inside are removed, never followed.
bool RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveTreeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return !PathExists(path);
}

std::chrono::system_clock::time_point ModifiedTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Removes the temporary file or folder `path` when it is ours, older than `before` and no live
// writer holds its lock.
bool RemoveIfStale(const std::string& path, std::chrono::system_clock::time_point before) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || info.st_uid != geteuid() ||
        (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) || ModifiedTime(info) >= before) {
        return false;
    }
    const bool folder = S_ISDIR(info.st_mode);
    const int fd = open(
        path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        return false;
    }
    struct stat opened;
    const bool same =
        fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino;
    const bool removed = same && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         (folder ? RemoveTree(path) : unlink(path.c_str()) == 0);
    close(fd);
    return removed;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != kSeparator) {
        path += kSeparator;
    }
    path += name;
    return path;
}

std::string_view FileNameOf(std::string_view path) {
    size_t slash = path.rfind(kSeparator);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(std::string_view path) {
    size_t slash = path.rfind(kSeparator);
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string(1, kSeparator) : std::string(path.substr(0, slash));
}

bool IsRealFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRealFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteAll(int fd, std::string_view content, size_t* written) {
    size_t total = 0;
    while (total < content.size()) {
        const ssize_t count = write(fd, content.data() + total, content.size() - total);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        total += static_cast<size_t>(count);
    }
    if (written != nullptr) {
        *written = total;
    }
    return total == content.size();
}

bool FolderExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes) {
    content.clear();
    struct stat info;
    const int fd = OpenRegularFile(path, info);
    if (fd < 0) {
        return false;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    bool ok = size <= maxBytes;
    if (ok) {
        content.reserve(size);
        PrefaultForWriting(content.data(), size);
        ok = ReadPieces(fd, maxBytes, [&content](std::string_view piece) {
            content.append(piece);
            return true;
        });
    }
    close(fd);
    if (!ok) {
        content.clear();
        content.shrink_to_fit();
    }
    return ok;
}

bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& take,
                      size_t maxBytes) {
    FileReader file(path, maxBytes);
    char buffer[64 * 1024];
    for (;;) {
        const ptrdiff_t got = file.Read(buffer, sizeof buffer);
        if (got <= 0) {
            return got == 0;
        }
        if (!take(std::string_view(buffer, static_cast<size_t>(got)))) {
            return false;
        }
    }
}

FileReader::FileReader(const std::string& path, size_t maxBytes) : maxBytes(maxBytes) {
    struct stat info;
    fd = OpenRegularFile(path, info);
    if (fd >= 0 && static_cast<size_t>(info.st_size) > maxBytes) {
        close(fd);
        fd = -1;
    }
    sizeWhenOpened = fd >= 0 ? static_cast<size_t>(info.st_size) : 0;
}

FileReader::~FileReader() {
    if (fd >= 0) {
        close(fd);
    }
}

ptrdiff_t FileReader::Read(char* into, size_t room) {
    if (fd < 0) {
        return -1;
    }
    size_t got = 0;
    while (got < room) {
        const ssize_t piece = read(fd, into + got, room - got);
        if (piece < 0 && errno == EINTR) {
            continue;
        }
        if (piece < 0 || (total += static_cast<size_t>(piece)) > maxBytes) {
            return -1;
        }
        if (piece == 0) {
            break;
        }
        got += static_cast<size_t>(piece);
    }
    return static_cast<ptrdiff_t>(got);
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    FileReplacement replacement(path);
    return replacement.Append(content) && replacement.Commit();
}

bool CopyFileAtomically(const std::string& source, const std::string& target, size_t maxBytes) {
    struct stat info;
    const int in = OpenRegularFile(source, info);
    if (in < 0) {
        return false;
    }
    const bool copied =
        static_cast<size_t>(info.st_size) <= maxBytes && ReplaceFile(target, [&](int out) {
            return ReadPieces(in, maxBytes,
                              [out](std::string_view piece) { return WriteAll(out, piece); });
        });
    close(in);
    return copied;
}

FileReplacement::FileReplacement(std::string path) : path(std::move(path)) {
    struct stat info;
    if (lstat(this->path.c_str(), &info) != 0) {
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        failed = !S_ISLNK(info.st_mode);  // a pipe, device or folder is no file to replace
        return;
    }
    current = open(this->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (current >= 0 && (fstat(current, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(current);
        current = -1;
    }
    if (current >= 0) {
        currentSize = static_cast<size_t>(info.st_size);
        currentMark = FileMark(info);
    }
}

FileReplacement::~FileReplacement() {
    if (!temporary.empty()) {
        unlink(temporary.c_str());
    }
    if (fd >= 0) {
        close(fd);
    }
    if (current >= 0) {
        close(current);
    }
}

bool FileReplacement::Append(std::string_view piece) {
    if (failed) {
        return false;
    }
    // Rewriting the same bytes would still move the file's time and make watchers reload it.
    if (fd < 0 && current >= 0 && MatchesCurrent(piece)) {
        matched += piece.size();
        return true;
    }
    flushed = false;
    failed = (fd < 0 && !StartTemporary()) || !WriteAll(fd, piece);
    written += piece.size();
    if (!failed && written - writebackStarted >= kWritebackStep) {
        // Sends what is written so far on its way to the disk while the rest is made, so that
        // the flush before the rename waits only for the last of it.
        sync_file_range(fd, static_cast<off_t>(writebackStarted),
                        static_cast<off_t>(written - writebackStarted), SYNC_FILE_RANGE_WRITE);
        writebackStarted = written;
    }
    return !failed;
}

bool FileReplacement::MatchesCurrent(std::string_view piece) {
    if (piece.size() > currentSize - matched) {
        return false;
    }
    char buffer[64 * 1024];
    size_t at = 0;
    while (at < piece.size()) {
        const ssize_t got = pread(current, buffer, std::min(sizeof buffer, piece.size() - at),
                                  static_cast<off_t>(matched + at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || piece.compare(at, static_cast<size_t>(got),
                                      std::string_view(buffer, static_cast<size_t>(got))) != 0) {
            return false;
        }
        at += static_cast<size_t>(got);
    }
    return true;
}

bool FileReplacement::StartTemporary() {
    std::string name;
    fd = CreateTemporaryBeside(path, name);
    if (fd < 0) {
        return false;
    }
    temporary = std::move(name);
    bool ok = fchmod(fd, ReplacementMode(path)) == 0;
    // What matched so far is the current file's beginning.
    ok = ok && CopyBeginning(current, fd, matched);
    written = matched;
    if (current >= 0) {
        close(current);
        current = -1;
    }
    return ok;
}

bool FileReplacement::Flush() {
    if (failed) {
        return false;
    }
    // The content is on disk before it takes the target's name, so a crash leaves the old file
    // or the new one, never a part of either.
    if (fd >= 0 && !flushed) {
        flushed = fsync(fd) == 0;
        failed = !flushed;
    }
    return !failed;
}

bool FileReplacement::Commit() {
    if (failed) {
        return false;
    }
    bool done = false;
    struct stat info;
    if (fd < 0 && current >= 0 && matched == currentSize &&
        (fstat(current, &info) != 0 || FileMark(info) != currentMark)) {
        // Changed in place since it was compared: what it held is gone.
    } else if (fd < 0 && current >= 0 && matched == currentSize &&
               lstat(path.c_str(), &info) == 0 && FileMark(info) == currentMark) {
        done = true;  // the file holds the content already
    } else if ((fd >= 0 || StartTemporary()) && Flush() &&
               rename(temporary.c_str(), path.c_str()) == 0) {
        temporary.clear();
        done = true;
    }
    failed = true;  // nothing more goes in
    return done;
}

bool CopyFileInto(const std::string& source, const std::string& target, size_t maxBytes) {
    struct stat info;
    const int in = OpenRegularFile(source, info);
    if (in < 0) {
        return false;
    }
    const int out = static_cast<size_t>(info.st_size) <= maxBytes
                        ? open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
                        : -1;
    bool copied = false;
    if (out >= 0) {
        copied = ReadPieces(in, maxBytes,
                            [out](std::string_view piece) { return WriteAll(out, piece); });
        copied = close(out) == 0 && copied;
        if (!copied) {
            unlink(target.c_str());
        }
    }
    close(in);
    return copied;
}

bool LinkFile(const std::string& existing, const std::string& target) {
    return link(existing.c_str(), target.c_str()) == 0;
}

bool SameFileContent(const std::string& first, const std::string& second, size_t maxBytes) {
    struct stat firstInfo, secondInfo;
    const int one = OpenRegularFile(first, firstInfo);
    if (one < 0) {
        return false;
    }
    const int other = OpenRegularFile(second, secondInfo);
    bool same = other >= 0 && firstInfo.st_size == secondInfo.st_size &&
                static_cast<size_t>(firstInfo.st_size) <= maxBytes;
    if (same) {
        std::string theirs;
        same = ReadPieces(one, maxBytes, [&](std::string_view piece) {
            theirs.resize(piece.size());
            size_t got = 0;
            while (got < piece.size()) {
                const ssize_t read = ::read(other, theirs.data() + got, piece.size() - got);
                if (read < 0 && errno == EINTR) {
                    continue;
                }
                if (read <= 0) {
                    return false;
                }
                got += static_cast<size_t>(read);
            }
            return piece == theirs;
        });
        char extra;
        same = same && ::read(other, &extra, 1) == 0;
    }
    if (other >= 0) {
        close(other);
    }
    close(one);
    return same;
}

bool RenameToFreeName(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: the program is the only writer of its
    // backup folders, so a look before renaming is enough there.
    return !PathExists(to) && rename(from.c_str(), to.c_str()) == 0;
}

StagingFolder::StagingFolder(const std::string& parent) {
    std::string pattern = TemporaryPattern(parent);
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path = pattern;
    lock = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0) {
        flock(lock, LOCK_EX);
    }
}

StagingFolder::~StagingFolder() {
    if (!path.empty()) {
        RemoveTree(path);
    }
    if (lock >= 0) {
        close(lock);
    }
}

FileBatch::FileBatch(std::string stagingParent) : stagingParent(std::move(stagingParent)) {}

FileBatch::~FileBatch() = default;

bool FileBatch::Add(const std::string& path, std::string_view content) {
    // One look at the target serves every check: big batches are mostly new files.
    struct stat existing;
    const bool exists = lstat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        return false;  // a pipe, device or folder is not a file to replace
    }
    if (exists && S_ISREG(existing.st_mode) && HoldsContent(path, content)) {
        entries.push_back(Entry{path, {}, true});
        return true;
    }
    if (!staging && !stagingFailed) {
        staging = std::make_unique<StagingFolder>(stagingParent);
        stagingFailed = staging->Path().empty();
    }
    if (stagingFailed) {
        // Nowhere to stage: written the slow way, each on its own.
        if (!WriteFileAtomically(path, content)) {
            return false;
        }
        entries.push_back(Entry{path, {}, true});
        return true;
    }
    std::string staged = JoinPath(staging->Path(), std::to_string(entries.size()));
    // Created with the mode a new file gets; one that replaces a file takes that file's.
    const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written =
        WriteAll(fd, content) && (!exists || fchmod(fd, ReplacementMode(path)) == 0);
    if (close(fd) != 0 || !written) {
        unlink(staged.c_str());
        return false;
    }
    entries.push_back(Entry{path, std::move(staged), false});
    return true;
}

std::vector<bool> FileBatch::Commit() {
    // One flush for every staged file: each is on disk before it takes its target's name.
    const bool flushed = !staging || SyncFolder(staging->Path(), true);
    std::vector<bool> results;
    results.reserve(entries.size());
    for (Entry& entry : entries) {
        if (!entry.staged.empty() && flushed && IsReplaceable(entry.target)) {
            entry.done = rename(entry.staged.c_str(), entry.target.c_str()) == 0 ||
                         (errno == EXDEV && CopyFileAtomically(entry.staged, entry.target));
        }
        results.push_back(entry.done);
    }
    entries.clear();
    staging.reset();
    stagingFailed = false;
    return results;
}

int RemoveStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point before,
                           int depth) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return 0;
    }
    std::vector<std::string> temporaries;
    std::vector<std::string> subfolders;
    while (const dirent* item = readdir(directory)) {
        const std::string_view name = item->d_name;
        if (IsTemporaryName(name)) {
            temporaries.push_back(JoinPath(folder, name));
        } else if (depth > 0 && name[0] != '.') {
            std::string path = JoinPath(folder, name);
            if (item->d_type == DT_DIR || (item->d_type == DT_UNKNOWN && IsRealFolder(path))) {
                subfolders.push_back(std::move(path));
            }
        }
    }
    closedir(directory);
    int removed = 0;
    for (const std::string& path : temporaries) {
        removed += RemoveIfStale(path, before) ? 1 : 0;
    }
    for (const std::string& path : subfolders) {
        removed += RemoveStaleTemporaries(path, before, depth - 1);
    }
    return removed;
}

bool CreateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    return errno == EEXIST && IsRealFolder(path);
}

bool CreateFolderTree(const std::string& path) {
    if (path.empty() || IsRealFolder(path)) {
        return !path.empty();
    }
    std::string parent = FolderOf(path);
    if (parent != path && parent != "." && !IsRealFolder(parent) && !CreateFolderTree(parent)) {
        return false;
    }
    return CreateFolder(path);
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return entries;
    }
    while (const dirent* item = readdir(directory)) {
        if (item->d_name[0] == '.') {
            continue;  // ".", ".." and hidden entries
        }
        FolderEntry entry;
        entry.name = item->d_name;
        entry.path = JoinPath(folder, entry.name);
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (lstat(entry.path.c_str(), &info) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
            }
        }
        entry.type = type == DT_DIR   ? EntryType::Folder
                     : type == DT_REG ? EntryType::File
                                      : EntryType::Other;
        entries.push_back(std::move(entry));
    }
    closedir(directory);
    return entries;
}

bool RemoveFileDurably(const std::string& path) {
    if (unlink(path.c_str()) != 0) {
        return errno == ENOENT;
    }
    return SyncFolder(FolderOf(path), false);
}

bool FlushToDisk(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) ? SyncFolder(path, true) : SyncFolder(FolderOf(path), false);
}
