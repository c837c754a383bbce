// TempFolder: a private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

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

private:
    std::string path;
};
