// Tests of profile resolution: the master file, the command line and the folders they create.
#include "app/profile.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/scoped_environment.h"

namespace {

// "{data}" stands for the program's data folder, "{custom}" for a profiles folder elsewhere.
std::string Expand(std::string text, const IsolatedHome& home) {
    // Every occurrence of each token is replaced: {data} with the program data folder and {custom}
    // with the custom folder under the test folder.
    for (auto [token, value] : {std::pair<std::string, std::string>{"{data}", home.ProgramData()},
                                {"{custom}", home.Folder() / "custom"}}) {
        for (size_t at; (at = text.find(token)) != std::string::npos;) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

// Key and section names ignore case, spaces around "=" are allowed, and a missing ProfilesDir
// falls back to {data}/Profiles while keeping CurrentProfile. "-profile Home" counts only in lower
// case as the second of three arguments, and with three arguments the kWork cases land under
// {data}, not {custom}.
TEST(ProfileTest, MasterFileAndCommandLineDecideTheProfileFolder) {
    const char* const kWork = "[Corvonest]\r\nCurrentProfile=Work\r\nProfilesDir={custom}\r\n";
    struct Case {
        const char* name;
        const char* master;  // null: no master file
        std::vector<std::string> arguments;
        const char* profileFolder;
    } const kCases[] = {
        {"defaults", nullptr, {"corvonest"}, "{data}/Profiles/Default"},
        {"master", kWork, {"corvonest"}, "{custom}/Work"},
        {"names ignore case, LF ends",
         "[corvonest]\nCURRENTPROFILE = Work\nprofilesdir={custom}\n",
         {"corvonest"},
         "{custom}/Work"},
        {"ProfilesDir missing",
         "[Corvonest]\r\nCurrentProfile=Work\r\nProfilesDir={custom}/gone\r\n",
         {"corvonest"},
         "{data}/Profiles/Work"},
        {"ProfilesDir expanded",
         "[Corvonest]\r\nProfilesDir=$CORVO_PROFILES\r\n",
         {"corvonest"},
         "{custom}/Default"},
        {"empty CurrentProfile",
         "[Corvonest]\r\nCurrentProfile=\r\n",
         {"corvonest"},
         "{data}/Profiles/Default"},
        {"-profile", kWork, {"corvonest", "-profile", "Home"}, "{data}/Profiles/Home"},
        {"-profile alone", kWork, {"corvonest", "-profile"}, "{custom}/Work"},
        {"two other arguments", kWork, {"corvonest", "-cmd", "x"}, "{data}/Profiles/Work"},
        {"-PROFILE",
         "[Corvonest]\r\nCurrentProfile=Work\r\n",
         {"corvonest", "-PROFILE", "Home"},
         "{data}/Profiles/Work"},
        {"-profile later",
         nullptr,
         {"corvonest", "-cmd", "-profile", "Home"},
         "{data}/Profiles/Default"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IsolatedHome home;
        // The "ProfilesDir expanded" case needs this variable to stand for the custom folder.
        home.Environment().Set("CORVO_PROFILES", home.Folder() / "custom");
        // The custom folder must exist for a ProfilesDir that names it to be accepted;
        // "custom/gone" is never made.
        CreateFolderTree(home.Folder() / "custom");
        // The master file is expected at corvonest.cms in the program data folder, which is why it
        // is written under data/Corvonest.
        std::string masterPath = home.ProgramData() + "/corvonest.cms";
        std::string masterText = c.master ? Expand(c.master, home) : "";
        if (c.master) {
            home.Folder().Write("data/Corvonest/corvonest.cms", masterText);
        }

        Profile profile;
        profile.Resolve(c.arguments);
        EXPECT_EQ(profile.MasterFilePath(), masterPath);
        EXPECT_EQ(profile.ProfileFolder(), Expand(c.profileFolder, home));
        // Asking for the profile folder must have created it on disk.
        EXPECT_TRUE(IsRealFolder(Expand(c.profileFolder, home)));
        EXPECT_FALSE(PathExists(home.Folder() / "custom/gone")) << "never created";
        std::string after;
        // Reading the master back shows it was never rewritten, and in the cases without one that
        // it was not created.
        ReadWholeFile(masterPath, after);
        EXPECT_EQ(after, masterText) << "the master file is only read";
    }
}

TEST(ProfileTest, FoldersAndFiles) {
    IsolatedHome home;
    Profile profile;
    profile.Resolve({"corvonest"});
    // With no master file and no arguments, the profile is "Default" and the profiles folder is
    // Profiles under the program data folder.
    EXPECT_EQ(profile.CurrentProfile(), "Default");
    EXPECT_EQ(profile.ProfilesDir(), home.ProgramData() + "/Profiles");
    EXPECT_TRUE(IsRealFolder(home.ProgramData() + "/Profiles"));
    // Resolve creates the Profiles folder but not the profile's own folder, which is made only
    // when asked for.
    EXPECT_FALSE(PathExists(home.ProgramData() + "/Profiles/Default")) << "made when asked for";
    EXPECT_FALSE(profile.ProgramFolder().empty());
    EXPECT_EQ(profile.ProgramFolder().back(), '/');

    // ResolveProfileFiles creates the profile folder and names its three files inside it.
    ProfileFiles files = profile.ResolveProfileFiles();
    std::string folder = home.ProgramData() + "/Profiles/Default";
    EXPECT_TRUE(IsRealFolder(folder));
    EXPECT_EQ(files.settingsFilePath, folder + "/corvonest.cps");
    EXPECT_EQ(files.booksetFilePath, folder + "/bookmarks.cbm");
    EXPECT_EQ(files.logFilePath, folder + "/corvonest.log");

    EXPECT_EQ(profile.BackupFolder(), folder + "/Backup");
    EXPECT_TRUE(IsRealFolder(folder + "/Backup"));
    // Both folders are removed so the next call must recreate Backup together with its parent.
    ASSERT_TRUE(RemoveFolder(folder + "/Backup"));
    ASSERT_TRUE(RemoveFolder(folder));
    EXPECT_EQ(profile.BackupFolder(), folder + "/Backup");
    EXPECT_TRUE(IsRealFolder(folder + "/Backup")) << "made again, with its parent, when asked for";
}

}  // namespace
