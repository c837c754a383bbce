// Files and folders on Linux, through POSIX calls.
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSeparator = '/';

mode_t CurrentUmask() {
    // umask can only be read by setting it; put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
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

bool IsFolder(const std::string& path) {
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

bool ReadWholeFile(const std::string& path, std::string& content) {
    content.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (!ok) {
        content.clear();
    }
    return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    std::string folder = FolderOf(path);
    // Short and hidden: the target's name may already use up the length a name can have.
    std::string temporary = JoinPath(folder, ".corvonest-XXXXXX");
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat previous;
    if (stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
        mode = (previous.st_mode & 07777) | S_IWUSR;
    }
    bool ok = WriteAll(fd, content) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The content is on disk before it takes the target's name, so a crash leaves the old file
    // or the new one, never a part of either.
    if (ok && rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    unlink(temporary.c_str());
    return false;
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
