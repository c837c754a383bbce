// Tests of the file helpers: atomic writes that never lose the previous file, folder listing.
#include "platform/file_system.h"

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(FileSystemTest, WriteFileAtomicallyReplacesAndKeepsMode) {
    TempFolder folder;
    std::string path = folder.Write("file", "old");
    chmod(path.c_str(), 0444);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(folder.Read("file"), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(path), 0644u) << "made writable by its owner, nothing more";

    mode_t previous = umask(022);
    ASSERT_TRUE(WriteFileAtomically(folder / "fresh", "x"));
    umask(previous);
    EXPECT_EQ(ModeOf(folder / "fresh"), 0644u);
    EXPECT_EQ(ListFolderEntries(folder.Path()).size(), 2u) << "no temporary file is left";
}

TEST(FileSystemTest, WriteFileAtomicallyReplacesASymlinkInsteadOfWritingThroughIt) {
    TempFolder folder;
    std::string outside = folder.Write("outside", "precious");
    CreateFolder(folder / "inside");
    ASSERT_EQ(symlink(outside.c_str(), (folder / "inside/link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(folder / "inside/link", "new"));
    EXPECT_EQ(folder.Read("outside"), "precious");
    EXPECT_TRUE(IsRealFile(folder / "inside/link"));
}

TEST(FileSystemTest, FailedWriteLeavesThePreviousFile) {
    TempFolder folder;
    std::string path = folder.Write("file", "previous content");
    EXPECT_FALSE(WriteFileAtomically(folder / "missing/file", "x"));

    // A file-size limit makes the write fail half-way, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    bool written = WriteFileAtomically(path, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(folder.Read("file"), "previous content");
    EXPECT_EQ(ListFolderEntries(folder.Path()).size(), 1u) << "the temporary file is removed";
}

TEST(FileSystemTest, ListFolderEntriesSkipsHiddenAndTellsTypes) {
    TempFolder folder;
    folder.Write("file.url", "");
    folder.Write(".hidden", "");
    folder.Write("sub/inner", "");
    ASSERT_EQ(symlink("/", (folder / "link").c_str()), 0);
    auto entries = ListFolderEntries(folder.Path());
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "file.url");
    EXPECT_EQ(entries[0].type, EntryType::File);
    EXPECT_EQ(entries[0].path, folder / "file.url");
    EXPECT_EQ(entries[1].type, EntryType::Other) << "a symbolic link is not a folder";
    EXPECT_EQ(entries[2].type, EntryType::Folder);
    EXPECT_TRUE(ListFolderEntries(folder / "absent").empty());
}

TEST(FileSystemTest, Paths) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(FolderOf("/a/b"), "/a");
    EXPECT_EQ(FolderOf("/b"), "/");
    EXPECT_EQ(FolderOf("b"), ".");
    EXPECT_EQ(FileNameOf("/a/b.url"), "b.url");
}

}  // namespace
