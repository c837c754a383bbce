// Where the running program file is, from /proc/self/exe.
#include "platform/executable_path.h"

#include <string_view>

#include <unistd.h>
#include <climits>

#include "platform/file_system.h"

std::string ExecutablePath() {
    std::string path(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return "";
    }
    path.resize(static_cast<size_t>(length));
    // A program file replaced while it runs (an upgrade) is reported with this mark.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path;
}

std::string ExecutableFolder() {
    std::string path = ExecutablePath();
    return path.empty() ? std::string() : JoinPath(FolderOf(path), "");
}
