// Finding installed program files on $PATH and in the usual install folders.
#include "platform/installed_programs.h"

#include <cstdlib>
#include <set>
#include <utility>

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

// The identity of the file `path` leads to, when it is an executable regular file.
bool ProgramIdentity(const std::string& path, std::pair<dev_t, ino_t>& identity) {
    // stat follows symbolic links, so a link and its target give the same device and inode pair.
    // access checks execute permission for the real user.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(path.c_str(), X_OK) != 0) {
        return false;
    }
    identity = {info.st_dev, info.st_ino};
    return true;
}

std::vector<std::string> Glob(const std::string& pattern) {
    std::vector<std::string> matches;
    glob_t found{};
    // Flags of 0 sort the matches by name. No match or a failure leaves the list empty.
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            matches.emplace_back(found.gl_pathv[i]);
        }
    }
    globfree(&found);
    return matches;
}

}  // namespace

namespace installed_programs_internal {

std::vector<std::string> FindInstalledPrograms(const ProgramSearch& search,
                                               std::string_view pathVariable,
                                               const std::string& root) {
    std::vector<std::string> candidates;
    // "/usr/bin::bin:/opt" yields "/usr/bin", "", "bin" and "/opt" in turn. A colon at the very
    // end ends the loop with no further entry.
    while (!pathVariable.empty()) {
        size_t colon = pathVariable.find(':');
        std::string_view folder = pathVariable.substr(0, colon);
        pathVariable = colon == std::string_view::npos ? "" : pathVariable.substr(colon + 1);
        // Empty and relative entries name the working folder: no place to find a browser in.
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        for (const std::string& name : search.names) {
            candidates.push_back(JoinPath(folder, name));
        }
    }
    for (const std::string& pattern : search.installFiles) {
        // root is put before each pattern, so matches found under a test root keep that root in
        // their paths.
        for (std::string& match : Glob(root + pattern)) {
            candidates.push_back(std::move(match));
        }
    }

    std::vector<std::string> programs;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (std::string& candidate : candidates) {
        std::pair<dev_t, ino_t> identity;
        // insert returns true only for an identity not seen before, so a file reached by a link
        // and by its target is kept only under the path that came first. Candidates that are
        // missing, not regular files or not executable are dropped.
        if (ProgramIdentity(candidate, identity) && seen.insert(identity).second) {
            programs.push_back(std::move(candidate));
        }
    }
    return programs;
}

}  // namespace installed_programs_internal

std::vector<std::string> FindInstalledPrograms(const ProgramSearch& search) {
    const char* path = std::getenv("PATH");
    // Without PATH set, only the install patterns are searched.
    return installed_programs_internal::FindInstalledPrograms(search, path ? path : "", "");
}
