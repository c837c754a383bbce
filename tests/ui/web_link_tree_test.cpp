// Tests of the compact copy of the Bookset behind the web links menu, and of its identifiers.
#include "ui/web_link_tree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bookmark_trees.h"

namespace {

using testing_trees::Add;

// Every entry as "k kind title url end k'", k' being one past the entries inside it.
std::vector<std::string> Entries(const WebLinkTree& tree) {
    std::vector<std::string> entries;
    // SubtreeEnd(k) is one past the last entry inside k. A link's end is k+1, and a folder's end
    // covers all its descendants: folder 0 holding two links ends at 3.
    for (size_t k = 0; k < tree.Size(); ++k) {
        entries.push_back(std::to_string(k) + (tree.IsFolder(k) ? " folder " : " link ") +
                          std::string(tree.Title(k)) + " " + std::string(tree.Url(k)) + " end " +
                          std::to_string(tree.SubtreeEnd(k)));
    }
    return entries;
}

TEST(WebLinkTree, NumbersFoldersAndLinksDepthFirstWithTheFolderFirst) {
    BookmarkNode root;
    BookmarkNode* folder = Add(root, NodeKind::Folder, "F");
    Add(*folder, NodeKind::Link, "a", "http://a/");
    Add(*folder, NodeKind::NewLink, "b", "http://b/");
    Add(root, NodeKind::Link, "c", "http://c/");
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Toolbar");
    Add(*toolbar, NodeKind::NewFolder, "Empty");
    Add(root, NodeKind::Feed, "News feed", "http://feed/");

    const WebLinkTree tree(root);
    // The root has no entry of its own. ToolbarFolder and NewFolder list as folders, NewLink and
    // Feed as links. A folder's URL is empty, which leaves the double space before "end".
    EXPECT_EQ(Entries(tree), (std::vector<std::string>{
                                 "0 folder F  end 3",
                                 "1 link a http://a/ end 2",
                                 "2 link b http://b/ end 3",
                                 "3 link c http://c/ end 4",
                                 "4 folder Toolbar  end 6",
                                 "5 folder Empty  end 6",
                                 "6 link News feed http://feed/ end 7",
                             }));
}

TEST(WebLinkTree, ShowsTitlesDecodedAndNeverEmpty) {
    BookmarkNode root;
    Add(root, NodeKind::Link, "Tom &amp; Jerry", "http://tom/?a=1&b=2");
    Add(root, NodeKind::Link, "", "http://untitled/");
    Add(root, NodeKind::Folder, "");
    const WebLinkTree tree(root);
    ASSERT_EQ(tree.Size(), 3u);
    EXPECT_EQ(tree.Title(0), "Tom && Jerry");
    EXPECT_EQ(tree.Url(0), "http://tom/?a=1&b=2");  // the address as stored
    // An untitled link shows its address instead, and an untitled folder a single space, so no
    // title is empty.
    EXPECT_EQ(tree.Title(1), "http://untitled/");
    EXPECT_EQ(tree.Title(2), " ");
    // Titles are decoded only in the copy; the node keeps its escaped name.
    EXPECT_EQ(root.FirstChild()->Name(), "Tom &amp; Jerry");  // the Bookset itself is unchanged
}

TEST(WebLinkTree, EmptyBooksetHasNoEntries) {
    BookmarkNode root;
    // A root with no children gives no entries at all.
    EXPECT_EQ(WebLinkTree(root).Size(), 0u);
}

}  // namespace
