// Tests of FindInstalledPrograms against fake program files on a temporary PATH and root.
#include "platform/installed_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace {

// Writes a small shell script and sets its mode: 0755 makes it executable, and 0644 leaves a file
// that exists but cannot be run.
std::string Program(const TempFolder& folder, const std::string& name, mode_t mode = 0755) {
    std::string path = folder.Write(name, "#!/bin/sh\n");
    chmod(path.c_str(), mode);
    return path;
}

TEST(InstalledProgramsTest, FindsExistingProgramsOnceInSearchOrder) {
    TempFolder folder;
    std::string root = folder / "root";
    std::string esr = Program(folder, "root/usr/lib/firefox-esr/firefox-esr");
    std::string lib = Program(folder, "root/usr/lib/firefox/firefox");
    Program(folder, "root/opt/firefox/firefox", 0644);  // not executable
    std::string first = Program(folder, "bin1/firefox");
    Program(folder, "bin1/firefox-esr", 0644);
    std::string second = Program(folder, "bin2/firefox");
    CreateFolderTree(folder / "bin3/firefox");  // a folder, not a program
    ASSERT_EQ(symlink(esr.c_str(), (folder / "bin2/firefox-esr").c_str()), 0);

    ProgramSearch search{
        {"firefox", "firefox-esr"},
        {"/usr/lib/firefox*/firefox", "/usr/lib/firefox*/firefox-esr", "/opt/firefox*/firefox"}};
    // The PATH has empty entries, a relative one, bin1 twice and a missing folder. The expected
    // list is the two PATH firefox files, then the bin2 link, then the one executable root glob
    // match. bin1/firefox-esr is left out as not executable and bin3/firefox as a folder. The
    // root's firefox-esr counts as the link's target, and opt is not executable.
    std::string path = "::relative:" + folder / "bin1" + ":" + folder / "bin2" + ":" +
                       folder / "bin3" + ":" + folder / "bin1" + ":" + folder / "missing";
    std::vector<std::string> expected = {first, second, folder / "bin2/firefox-esr", lib};
    EXPECT_EQ(installed_programs_internal::FindInstalledPrograms(search, path, root), expected)
        << "the link and the file it leads to, and a folder twice on PATH, count once";

    // An empty PATH and a root with nothing under it give no programs at all.
    EXPECT_TRUE(
        installed_programs_internal::FindInstalledPrograms(search, "", folder / "nothing").empty());
}

}  // namespace
