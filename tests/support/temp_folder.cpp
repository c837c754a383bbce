// TempFolder: a private temporary folder for one test.
#include "support/temp_folder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700; an unset or empty
// TMPDIR falls back to /tmp.
TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvonest-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path = pattern;
}

TempFolder::~TempFolder() {
    // Errors go into this code and are ignored rather than thrown.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks to folders are skipped, so no permission outside the temporary folder is
        // changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
    std::filesystem::path file = std::filesystem::path(path) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempFolder::WriteUnreplaceable(const std::string& content) const {
    const std::string name = "b.html";
    // PATH_MAX counts the terminating NUL: the file's path takes every byte a path may have.
    std::filesystem::path folder = std::filesystem::path(path) / "unreplaceable";
    // One byte goes to the NUL and one to the "/" before the name: with a PATH_MAX of 4096 the
    // folder path gets 4096 - 1 - 1 - 6 = 4088 characters and the file's path 4095.
    const size_t folderLength = PATH_MAX - 1 - 1 - name.size();
    // Components of 200 characters stay below the usual 255-byte name limit; once the loop stops,
    // between 1 and 201 characters remain for the last component.
    while (folder.string().size() + 1 + 200 + 1 < folderLength) {
        folder /= std::string(200, 'd');
    }
    // The "/" plus folderLength - size - 1 characters of 'e' bring the folder path to exactly
    // folderLength.
    folder /= std::string(folderLength - folder.string().size() - 1, 'e');
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out << content;
    return (folder / name).string();
}

// Sorted because directory_iterator's order is unspecified; "." and ".." are never listed.
std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
