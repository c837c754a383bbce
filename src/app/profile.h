// Profile: which profile is active and where its files live, from the master file and arguments.
#pragma once

#include <string>
#include <vector>

// The three files of a profile, fixed once at start-up; nobody builds these paths again.
struct ProfileFiles {
    std::string settingsFilePath;  // profile folder + "/corvonest.cps"
    std::string booksetFilePath;   // profile folder + "/bookmarks.cbm"
    std::string logFilePath;       // profile folder + "/corvonest.log"
};

// The active profile, resolved the same way by the tray program and the console front-end:
// Resolve() once at start-up, then only read. Folders are created as they are asked for; a
// folder that cannot be created is not reported here and shows up later as failing file
// operations. Reading the master file neither uses nor disturbs the open settings store.
// Use it on one thread.
class Profile {
public:
    Profile() = default;

    // Start-up steps in order: ReadMasterSettings(), ApplyCommandLine(arguments), and the program
    // folder. `arguments` is the command line with the program path as argument 0.
    void Resolve(const std::vector<std::string>& arguments);

    // The master settings file AppData/Corvonest/corvonest.cms (read when it exists, never
    // required, never written here) decides the profile: CurrentProfile (default the translated
    // "Default") and ProfilesDir, which is used when it names an existing folder. Otherwise the
    // profiles live in AppData/Corvonest/Profiles, created with its parents.
    void ReadMasterSettings();

    // With two or more arguments after the program path: when argument 1 is exactly "-profile",
    // argument 2 is the profile; in every such case the master file's ProfilesDir is set aside
    // for AppData/Corvonest/Profiles, and the profile folder is created. Fewer arguments change
    // nothing; "-cmd" is left for the start-up to look at. Nothing is written back. A front-end
    // with words of its own (corvonest-cli sync) passes only its "-profile NAME" pair, so that
    // they do not count as arguments here.
    void ApplyCommandLine(const std::vector<std::string>& arguments);

    // profilesDir/currentProfile, created with its missing parents when it does not exist; asks
    // the file system on every call.
    std::string ProfileFolder() const;

    // ProfileFolder() + "/Backup", created the same way.
    std::string BackupFolder() const;

    // The profile's three file paths; creates the profile folder.
    ProfileFiles ResolveProfileFiles() const;

    const std::string& MasterFilePath() const { return masterFilePath; }
    const std::string& CurrentProfile() const { return currentProfile; }
    const std::string& ProfilesDir() const { return profilesDir; }
    // The running program's folder with a trailing separator.
    const std::string& ProgramFolder() const { return programFolder; }

private:
    std::string masterFilePath;
    std::string currentProfile;
    std::string profilesDir;
    std::string programFolder;
};
