// Where the running program file is.
#pragma once

#include <string>

// The absolute path of the running program file, symbolic links resolved; empty when the system
// cannot tell.
std::string ExecutablePath();

// The folder of ExecutablePath() with a trailing separator; empty when the path is unknown.
std::string ExecutableFolder();
