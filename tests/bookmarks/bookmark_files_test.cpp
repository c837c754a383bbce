// Tests of saving one tree to several targets: the browsers' files prepared in the background
// while the Bookset is written, and taking their names only when saved.
#include "bookmarks/bookmark_files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_text.h"
#include "bookmarks/bookset_file.h"
#include "bookmarks/netscape_file.h"
#include "support/bookmark_trees.h"
#include "support/temp_folder.h"

using testing_trees::Add;
using testing_trees::FakeRun;

namespace {

// A tree whose files run over several pieces of formatted text, with text to escape.
void FillTree(BookmarkNode& root) {
    // 40 folders of 150 links, 6000 in all, whose names hold entities and whose addresses hold &,
    // quotes and angle brackets; this is enough text to span several pieces in both formats.
    for (int folder = 0; folder < 40; ++folder) {
        BookmarkNode* parent = Add(root, NodeKind::NewFolder, "Folder " + std::to_string(folder));
        for (int link = 0; link < 150; ++link) {
            const std::string number = std::to_string(folder * 1000 + link);
            BookmarkNode* node = Add(*parent, NodeKind::NewLink, "Page &amp; " + number,
                                     "https://example.com/a?b=" + number + "&c=\"d\"&e=<f>");
            // Varying dates and per-link icon tags, so the output carries more than names and
            // addresses.
            node->addDate = 1000 + link;
            node->mozillaTags = "ICON_URI=\"https://example.com/" + number + ".ico\"";
        }
    }
}

// lstat does not follow symbolic links; a failure gives 0, which the comparison below would catch.
ino_t InodeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

TEST(BookmarkSaverTest, PreparedFilesTakeTheirNamesOnlyWhenSaved) {
    BookmarkNode root;
    FillTree(root);
    const FakeRun run(&root);
    const std::string netscape = FormatNetscape(root);
    const std::string bookset = FormatBookset(root, "Set");
    // Both texts exceed two pieces, so each one is written in at least three.
    ASSERT_GT(bookset.size(), 2 * FormattedText::kPieceBytes);
    ASSERT_GT(netscape.size(), 2 * FormattedText::kPieceBytes);

    TempFolder folder;
    // Three kinds of target: one holding other text, one absent, and one already holding exactly
    // the Netscape output.
    folder.Write("changed.html", "old");
    folder.Write("same.html", netscape);
    const ino_t sameInode = InodeOf(folder / "same.html");
    {
        BookmarkSaver saver(&root, run);
        for (const char* name : {"changed.html", "new.html", "same.html"}) {
            saver.Prepare(BrowserType::Firefox, folder / name);
        }
        // The Bookset is saved while the browser files are only prepared; the checks below show
        // that preparing touches no target.
        ASSERT_TRUE(saver.Save(BrowserType::BooksetFile, folder / "bookmarks.cbm", "Set"));
        EXPECT_EQ(folder.Read("bookmarks.cbm"), bookset);
        EXPECT_EQ(folder.Read("changed.html"), "old") << "not before its own save";
        EXPECT_FALSE(std::filesystem::exists(folder / "new.html"));

        for (const char* name : {"changed.html", "new.html", "same.html"}) {
            ASSERT_TRUE(saver.Save(BrowserType::Firefox, folder / name, "Set")) << name;
            EXPECT_EQ(folder.Read(name), netscape) << name;
        }
        // Same inode: a file that already holds the bytes is left in place rather than replaced.
        EXPECT_EQ(InodeOf(folder / "same.html"), sameInode) << "a file that holds it is kept";
        // A target saved without being announced gets the same bytes.
        ASSERT_TRUE(saver.Save(BrowserType::Mozilla, folder / "late.html", "Set"));
        EXPECT_EQ(folder.Read("late.html"), netscape);
    }
    // After the saver is gone, only the targets remain, with no stray working files.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bookmarks.cbm", "changed.html",
                                                        "late.html", "new.html", "same.html"}));
}

TEST(BookmarkSaverTest, PreparedFilesNeverSavedLeaveTheirTargetsAsTheyWere) {
    BookmarkNode root;
    FillTree(root);
    const FakeRun run(&root);
    TempFolder folder;
    folder.Write("kept.html", "old");
    // A folder where a file is expected, so its save must fail.
    ASSERT_TRUE(std::filesystem::create_directory(folder / "folder.html"));
    {
        BookmarkSaver saver(&root, run);
        saver.Prepare(BrowserType::Firefox, folder / "folder.html");
        saver.Prepare(BrowserType::Firefox, folder / "kept.html");
        saver.Prepare(BrowserType::Firefox, folder / "absent.html");
        EXPECT_FALSE(saver.Save(BrowserType::Firefox, folder / "folder.html", "Set"))
            << "a folder is no file to replace";
    }
    EXPECT_EQ(folder.Read("kept.html"), "old");
    // Targets that were prepared but never saved stay as they were: kept.html keeps "old",
    // absent.html is not created, and nothing else is left behind.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"folder.html", "kept.html"}));
}
