// Finding the program files of an installed program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where one program may be installed.
struct ProgramSearch {
    // File names looked up in every absolute folder of $PATH, in $PATH's order.
    std::vector<std::string> names;
    // Absolute file patterns in the usual install folders, with shell wildcards
    // ("/usr/lib/firefox*/firefox"); looked at after $PATH, matches in name order.
    std::vector<std::string> installFiles;
};

// The existing program files (regular files, executable, symbolic links followed) that `search`
// finds, in the order found. A file reached by several paths (a link in /usr/bin to the install
// folder) is listed once, under the first path found. Reports nothing.
std::vector<std::string> FindInstalledPrograms(const ProgramSearch& search);

namespace installed_programs_internal {

// As above, with `pathVariable` standing for $PATH and the install patterns looked for below
// `root` ("" for the real file system).
std::vector<std::string> FindInstalledPrograms(const ProgramSearch& search,
                                               std::string_view pathVariable,
                                               const std::string& root);

}  // namespace installed_programs_internal
