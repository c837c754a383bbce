// What the program says about itself and where its files beside it are.
#pragma once

#include <string>

#include <wx/string.h>

// "Version " and the program's version, through the translation catalogue.
wxString VersionText();

// The file `name` beside the program: in `programFolder` (with its trailing separator) as in
// the build tree, else in ../share/corvonest/ next to it as when installed. When neither
// exists, the first place, for the caller to find missing.
std::string ProgramFilePath(const std::string& programFolder, const std::string& name);
