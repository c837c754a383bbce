// The current user's folders and login name: home, application data, configuration.
#pragma once

#include <string>

// The current user's home folder: $HOME, else the password database's entry; empty when neither
// is known. Never created.
std::string HomeFolder();

// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute path, else
// HomeFolder() + "/.local/share". Created with its missing parents when it does not exist yet
// (a failure shows up later in the operations that use it). Empty when no home folder is known.
std::string AppDataFolder();

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// HomeFolder() + "/.config". Not created. Empty when no home folder is known.
std::string ConfigFolder();

// The program's own data folder, AppDataFolder() + "/Corvonest". Not created.
std::string ProgramDataFolder();

// The login name of the user running the process: the password database's name of the real user
// id, else $USER, else $LOGNAME, else empty.
std::string LoginName();
