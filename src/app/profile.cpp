// Profile: which profile is active and where its files live.
#include "app/profile.h"

#include <filesystem>
#include <system_error>


#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/settings_store.h"
#include "platform/translation.h"
#include "platform/user_folders.h"

namespace {

// Used both when the master file names no existing profiles folder and whenever ApplyCommandLine
// sees enough arguments.
std::string DefaultProfilesDir() {
    return JoinPath(ProgramDataFolder(), "Profiles");
}

// The folder part of `path` with a trailing separator, made absolute.
std::string FolderOfArgument(const std::string& path) {
    // Relative paths are taken against the working folder; when that fails the empty result leaves
    // ProgramFolder() empty rather than wrong.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : JoinPath(FolderOf(absolute.string()), "");
}

}  // namespace

void Profile::Resolve(const std::vector<std::string>& arguments) {
    ReadMasterSettings();
    ApplyCommandLine(arguments);
    programFolder = ExecutableFolder();
    // ExecutableFolder() may come back empty, and then argument 0 stands in for it.
    if (programFolder.empty() && !arguments.empty()) {
        programFolder = FolderOfArgument(arguments[0]);
    }
}

void Profile::ReadMasterSettings() {
    std::string dataFolder = ProgramDataFolder();
    masterFilePath = JoinPath(dataFolder, "corvonest.cms");
    // These defaults are set before the read, so a missing master file or key leaves them in
    // force.
    currentProfile = Translated("Default");
    profilesDir.clear();

    SettingsStore master(masterFilePath);
    master.SetSection("Corvonest");
    currentProfile = master.ReadString("CurrentProfile", currentProfile);
    profilesDir = master.ReadString("ProfilesDir", "");

    // The data folder is made with its parents first, so that the single CreateFolder of Profiles
    // has a parent to go in.
    if (!IsFolder(profilesDir)) {
        CreateFolderTree(dataFolder);
        profilesDir = DefaultProfilesDir();
        CreateFolder(profilesDir);
    }
}

void Profile::ApplyCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3) {
        return;
    }
    // With {"corvonest", "-cmd", "sync"} the profile stays as read, but profilesDir is still reset
    // to the default.
    if (arguments[1] == "-profile") {
        currentProfile = arguments[2];
    }
    profilesDir = DefaultProfilesDir();
    CreateFolderTree(JoinPath(profilesDir, currentProfile));
}

// The folder is created here rather than in Resolve(), so each path getter finds it in place.
std::string Profile::ProfileFolder() const {
    std::string folder = JoinPath(profilesDir, currentProfile);
    if (!IsFolder(folder)) {
        CreateFolderTree(folder);
    }
    return folder;
}

std::string Profile::BackupFolder() const {
    std::string folder = JoinPath(ProfileFolder(), "Backup");
    if (!IsFolder(folder)) {
        CreateFolderTree(folder);
    }
    return folder;
}

ProfileFiles Profile::ResolveProfileFiles() const {
    std::string folder = ProfileFolder();
    return {JoinPath(folder, "corvonest.cps"), JoinPath(folder, "bookmarks.cbm"),
            JoinPath(folder, "corvonest.log")};
}
