// TempFolder: a private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& Path() const { return path; }

    // `name` below the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Writes `content` to `name` below the folder, creating parent folders; returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

    // The content of `name` below the folder, empty when it cannot be read.
    std::string Read(const std::string& name) const;

    // The names of the folder's entries, hidden ones included, sorted: no temporary file may be
    // left there unseen.
    std::vector<std::string> Names() const;

    // Writes `content` to a file below the folder that can be read and never replaced, whoever
    // runs the test (root too): its path is as long as a path may be and its name short ("b.html"),
    // so no temporary file fits beside it. Returns its path.
    std::string WriteUnreplaceable(const std::string& content) const;

private:
    std::string path;
};
