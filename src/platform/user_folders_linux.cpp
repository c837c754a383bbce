// The current user's folders and login name, from the XDG variables and the password database.
#include "platform/user_folders.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

// The password database's entry of the real user, or null.
const passwd* OwnEntry(passwd& entry, std::vector<char>& buffer) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0) {
        return nullptr;
    }
    return found;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG base folder named by `variable`, or `fallback` below the home folder: the XDG rules
// ignore relative values.
std::string XdgFolder(const char* variable, const char* fallback) {
    std::string value = Environment(variable);
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, fallback);
}

}  // namespace

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) {
        return home;
    }
    passwd entry;
    std::vector<char> buffer;
    const passwd* own = OwnEntry(entry, buffer);
    return own && own->pw_dir ? own->pw_dir : "";
}

std::string AppDataFolder() {
    std::string folder = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (!folder.empty()) {
        CreateFolderTree(folder);
    }
    return folder;
}

std::string ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string ProgramDataFolder() {
    std::string appData = AppDataFolder();
    return appData.empty() ? std::string() : JoinPath(appData, "Corvonest");
}

std::string LoginName() {
    passwd entry;
    std::vector<char> buffer;
    const passwd* own = OwnEntry(entry, buffer);
    if (own && own->pw_name && *own->pw_name) {
        return own->pw_name;
    }
    std::string user = Environment("USER");
    return user.empty() ? Environment("LOGNAME") : user;
}
