// Tests of the merge: matching, combining attributes, pruning, and the index behind matching.
#include "bookmarks/bookmark_merge.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/ascii_text.h"
#include "support/bookmark_trees.h"

namespace {

using testing_trees::Add;
using testing_trees::Children;
using testing_trees::MakeNode;

// A node as a test describes it.
struct NodeShape {
    NodeKind kind;
    std::string name;
    // The fields after name default to empty, so a case lists values only as far as the last one
    // it needs, in the order address, feed address, file name, Favorites flag.
    std::string url = {};
    std::string feedUrl = {};
    std::string ieName = {};
    bool fromFavorites = false;
};

// Builds a node with no parent from a shape. Its file name can change once the node is appended to
// a folder, which is why the matching test sets it again after appending.
std::unique_ptr<BookmarkNode> Build(const NodeShape& shape) {
    auto node = MakeNode(shape.kind, shape.name, shape.url);
    node->SetFeedUrl(shape.feedUrl);
    node->SetIeName(shape.ieName);
    node->SetFromFavorites(shape.fromFavorites);
    return node;
}

// Each row puts one child after a filler link and asks FindMatch whether an incoming node of the
// other shape meets it. Letter case is ignored in addresses, escaped names and file names. Raw and
// escaped names differ.
TEST(BookmarkMergeTest, FindMatchFollowsTheRules) {
    struct Case {
        const char* what;
        NodeShape child;
        NodeShape incoming;
        bool match;
    };
    // One case a line, so that the rules read as a table.
    // clang-format off
    const Case kCases[] = {
        {"links by address ignoring case", {NodeKind::Link, "a", "HTTP://X"}, {NodeKind::NewLink, "b", "http://x"}, true},
        {"links with other addresses", {NodeKind::Link, "a", "x"}, {NodeKind::NewLink, "a", "y"}, false},
        {"links without address", {NodeKind::Link, "a", ""}, {NodeKind::NewLink, "b", ""}, true},
        {"folders by escaped name", {NodeKind::Folder, "A &amp; B"}, {NodeKind::NewFolder, "a &amp; b"}, true},
        {"escaped and raw names differ", {NodeKind::Folder, "A &amp; B"}, {NodeKind::NewFolder, "A & B"}, false},
        {"Favorites folder by file name", {NodeKind::Folder, "Maps &lt;old&gt;", "", "", "Maps old"}, {NodeKind::NewFolder, "Maps old", "", "", "maps old", true}, true},
        {"other folder never by file name", {NodeKind::Folder, "Maps &lt;old&gt;", "", "", "Maps old"}, {NodeKind::NewFolder, "Maps old", "", "", "Maps old"}, false},
        {"toolbars always", {NodeKind::ToolbarFolder, "x"}, {NodeKind::ToolbarFolder, "y"}, true},
        {"toolbar is not a folder", {NodeKind::ToolbarFolder, "x"}, {NodeKind::NewFolder, "x"}, false},
        {"folder is not a toolbar", {NodeKind::Folder, "x"}, {NodeKind::ToolbarFolder, "x"}, false},
        {"link and folder never", {NodeKind::Link, "x", ""}, {NodeKind::NewFolder, "x"}, false},
        {"feeds by feed address", {NodeKind::Feed, "a", "u", "F"}, {NodeKind::NewFeed, "b", "v", "f"}, true},
        {"feed meets link through file name", {NodeKind::Link, "n", "u", "", "News"}, {NodeKind::NewFeed, "n", "w", "f", "news"}, true},
        {"feed and link with other names", {NodeKind::Link, "n", "u", "", "News"}, {NodeKind::NewFeed, "n", "w", "f", "Other"}, false},
        {"feed meets a Favorites folder", {NodeKind::Folder, "n", "", "", "Blog", true}, {NodeKind::NewFeed, "n", "", "f", "blog"}, true},
        {"feed never meets a folder not from Favorites", {NodeKind::Folder, "n", "", "", "Blog"}, {NodeKind::NewFeed, "n", "", "f", "Blog"}, false},
        {"Favorites link meets a feed", {NodeKind::Feed, "n", "", "f", "Blog"}, {NodeKind::NewLink, "n", "u", "", "blog", true}, true},
        {"other link never meets a feed", {NodeKind::Feed, "n", "", "f", "Blog"}, {NodeKind::NewLink, "n", "u", "", "Blog"}, false},
        {"Favorites feed notice meets its feed", {NodeKind::Feed, "n", "", "f", "Blog"}, {NodeKind::NewFeed, "n", "javascript:", "", "Blog", true}, true},
        {"incoming ieName is not trimmed", {NodeKind::Feed, "n", "", "f", "Blog"}, {NodeKind::NewLink, "n", "u", "", " Blog", true}, false},
        {"an empty ieName names no file", {NodeKind::Feed, "", "", "f", ""}, {NodeKind::NewLink, "", "u", "", "", true}, false},
        {"an untitled link takes in no feed", {NodeKind::Link, "", "u"}, {NodeKind::NewFeed, "Live", "v", "f"}, false},
        {"None never matches", {NodeKind::None, "x", "u"}, {NodeKind::NewLink, "x", "u"}, false},
        {"incoming None never matches", {NodeKind::Link, "x", "u"}, {NodeKind::None, "x", "u"}, false},
    };
    // clang-format on
    for (const Case& c : kCases) {
        // The filler's address "filler" appears in no row. The child under test is therefore the
        // second child, and a match that lands on the filler fails the row.
        BookmarkNode parent;
        Add(parent, NodeKind::Link, "filler", "filler");
        parent.AppendChild(Build(c.child));
        BookmarkNode* child = parent.LastChild();
        // A row that gives the child a file name restores it here. Other rows keep the key the
        // append filed, which the rows with an empty ieName rely on.
        if (!c.child.ieName.empty()) {
            child->SetIeName(c.child.ieName);  // AppendChild gave it its key as file name
        }
        auto incoming = Build(c.incoming);
        // A row expecting no match compares against nullptr, so returning the filler or any other
        // child also fails.
        EXPECT_EQ(FindMatch(parent, *incoming), c.match ? child : nullptr) << c.what;
    }
}

// The feed holds feed address "f" and the incoming feed holds "F". They match ignoring case, so
// the feed is returned even though the link holds the incoming file name "Headlines". With "g", no
// feed matches, and the link is found by file name.
TEST(BookmarkMergeTest, AFeedFindsTheFeedOfItsAddressBeforeALinkOfItsFileName) {
    // Merged into the link, the feed would make it a second feed of that address, which the
    // next read takes for the first.
    BookmarkNode parent;
    // As the first child, the link keeps its file name untouched. Its key still comes from the
    // title "Headlines", which the incoming feed's file name meets.
    Add(parent, NodeKind::Link, "Headlines", "");
    BookmarkNode* feed = Add(parent, NodeKind::Feed, "", "");
    feed->SetFeedUrl("f");
    NodeShape incoming{NodeKind::NewFeed, "", "", "F", "Headlines"};
    EXPECT_EQ(FindMatch(parent, *Build(incoming)), feed);
    incoming.feedUrl = "g";
    EXPECT_EQ(FindMatch(parent, *Build(incoming)), parent.FirstChild()) << "by its file name";
}

// An incoming Favorites link titled "Same" at "u" meets two children. The link matches by address
// and the earlier feed matches by file name. The earlier child wins. Of two toolbars, the first is
// returned whatever its name.
TEST(BookmarkMergeTest, FirstMatchInChildOrderWins) {
    BookmarkNode parent;
    BookmarkNode* feed = Add(parent, NodeKind::Feed, "n", "");
    feed->SetFeedUrl("f");
    feed->SetIeName("Same");
    Add(parent, NodeKind::Link, "Same", "u");
    BookmarkNode* toolbar = Add(parent, NodeKind::ToolbarFolder, "t");
    // This second toolbar would match any incoming toolbar too; the expectation below shows it is
    // never reached.
    Add(parent, NodeKind::ToolbarFolder, "t2");

    // The link matches by address, the feed (earlier) by file name.
    auto incoming = Build({NodeKind::NewLink, "Same", "u", "", "Same", true});
    EXPECT_EQ(FindMatch(parent, *incoming), feed);
    auto toolbarIn = Build({NodeKind::ToolbarFolder, "x"});
    EXPECT_EQ(FindMatch(parent, *toolbarIn), toolbar);
}

// Both folders escape to names that meet "TVFilm", but the slashed one holds "TVFilm" as its file
// name. A Favorites folder goes by file name first, so it reaches the slashed folder. A folder not
// from Favorites goes by escaped name and reaches the plain one.
TEST(BookmarkMergeTest, AFavoritesFolderFindsTheFolderWrittenUnderItsName) {
    // "TV/Film" was written as "TVFilm", the folder really named "TVFilm" as "TVFilm 1".
    BookmarkNode parent;
    BookmarkNode* slashed = Add(parent, NodeKind::Folder, "TV/Film");
    slashed->SetIeName("TVFilm");
    BookmarkNode* plain = Add(parent, NodeKind::Folder, "TVFilm");
    plain->SetIeName("TVFilm 1");

    struct Case {
        NodeShape incoming;
        BookmarkNode* match;
    } const kCases[] = {
        {{NodeKind::NewFolder, "TVFilm", "", "", "TVFilm", true}, slashed},
        {{NodeKind::NewFolder, "TVFilm 1", "", "", "TVFilm 1", true}, plain},
        {{NodeKind::NewFolder, "TVFilm", "", "", "TVFilm"}, plain},  // not from a Favorites folder
    };
    for (const Case& c : kCases) {
        auto incoming = Build(c.incoming);
        EXPECT_EQ(FindMatch(parent, *incoming), c.match) << c.incoming.name;
    }
}

// The newer copy (lastModified 200 over 100) replaces the title, description, shortcut and tags,
// even with empty values. lastVisit keeps the larger value, 50. The kind stays Link. Each merge
// adds one to seenCount.
TEST(BookmarkMergeTest, MergeAttributesNewerCopyWins) {
    BookmarkNode target;
    target.SetKind(NodeKind::Link);
    target.SetName("Old");
    target.description = "old description";
    target.shortcutUrl = "k";
    target.addDate = 10;
    target.lastVisit = 50;
    target.lastModified = 100;
    // Starting from zero, the counts 1 and 2 below show that each merge adds exactly one.
    target.seenCount = 0;

    BookmarkNode newer;
    newer.SetKind(NodeKind::NewLink);
    newer.SetName("New");
    newer.addDate = 20;
    newer.lastVisit = 40;
    newer.lastModified = 200;
    newer.mozillaTags = "ICON=\"x\"";
    MergeAttributes(target, newer);
    EXPECT_EQ(target.Name(), "New");
    EXPECT_EQ(target.description, "") << "empty values win too";
    EXPECT_EQ(target.shortcutUrl, "");
    EXPECT_EQ(target.mozillaTags, "ICON=\"x\"");
    EXPECT_EQ(target.addDate, 20);
    EXPECT_EQ(target.lastVisit, 50);
    EXPECT_EQ(target.lastModified, 200);
    EXPECT_EQ(target.Kind(), NodeKind::Link) << "a merge keeps the settled kind";
    EXPECT_EQ(target.seenCount, 1);

    // lastModified 200 ties the target's 200, and a tie is not newer. Only the values the target
    // left empty are filled. The title and tags stay.
    BookmarkNode older;
    older.SetName("Older");
    older.description = "fills";
    older.shortcutUrl = "kw";
    older.mozillaTags = "ignored";
    older.lastModified = 200;
    MergeAttributes(target, older);
    EXPECT_EQ(target.Name(), "New");
    EXPECT_EQ(target.description, "fills");
    EXPECT_EQ(target.shortcutUrl, "kw");
    EXPECT_EQ(target.mozillaTags, "ICON=\"x\"");
    EXPECT_EQ(target.seenCount, 2);
}

TEST(BookmarkMergeTest, MergeAttributesNameFeedAndToolbar) {
    BookmarkNode link;
    link.SetKind(NodeKind::Link);
    BookmarkNode feed;
    feed.SetKind(NodeKind::NewFeed);
    feed.SetName("Feed");
    feed.SetFeedUrl("f");
    MergeAttributes(link, feed);
    EXPECT_EQ(link.Name(), "Feed") << "an empty name is filled";
    EXPECT_EQ(link.FeedUrl(), "f");
    EXPECT_EQ(link.Kind(), NodeKind::NewFeed) << "the node becomes what the source says";

    struct Case {
        std::string toolbarName;
        std::string incomingName;
        int incomingModified;
        std::string result;
    } const kCases[] = {
        {"Links", "Bookmarks Toolbar Folder", 0, "Bookmarks Toolbar Folder"},
        {"Personal", "Bookmarks Toolbar Folder", 0, "Personal"},
        {"Personal", "Newer", 5, "Newer"},
    };
    for (const Case& c : kCases) {
        BookmarkNode toolbar;
        toolbar.SetKind(NodeKind::ToolbarFolder);
        toolbar.SetName(c.toolbarName);
        BookmarkNode incoming;
        incoming.SetKind(NodeKind::ToolbarFolder);
        incoming.SetName(c.incomingName);
        incoming.lastModified = c.incomingModified;
        MergeAttributes(toolbar, incoming);
        EXPECT_EQ(toolbar.Name(), c.result) << c.toolbarName;
    }
}

TEST(BookmarkMergeTest, MergeAttributesFavoritesFileName) {
    struct Case {
        std::string target;
        bool targetFixed;
        std::string source;
        bool sourceFixed;
        std::string result;
    } const kCases[] = {
        {"News 1", true, "News", true, "News"},      // a fixed shorter name undoes numbering
        {"News", true, "News 1", true, "News"},      // a fixed name is not replaced by a longer one
        {"", false, "News 1", false, "News 1"},      // an unfixed empty name takes any longer one
        {"News 1", false, "News", false, "News 1"},  // a shorter unfixed name changes nothing
        {"Abcd", false, "Wxyz", true, "Abcd"},       // equal lengths change nothing
    };
    for (const Case& c : kCases) {
        BookmarkNode target;
        target.SetIeName(c.target);
        target.ieNameFixed = c.targetFixed;
        BookmarkNode source;
        source.SetIeName(c.source);
        source.ieNameFixed = c.sourceFixed;
        MergeAttributes(target, source);
        EXPECT_EQ(target.IeName(), c.result) << c.target << " <- " << c.source;
        // Whatever the file name becomes, the target's fixed flag is never taken from the source.
        EXPECT_EQ(target.ieNameFixed, c.targetFixed);
    }
}

// The target's title equals its Favorites file name "News". A shortcut of the same address with
// file name "s" gives it that file name. The title follows only when it was that file name alone
// and came from Favorites. A later title "Real", or a bookmark-file title, stays.
TEST(BookmarkMergeTest, ATitleThatIsOnlyAFavoritesFileNameFollowsTheFileName) {
    struct Case {
        const char* what;
        NodeShape target;
        std::string name;  // of the target after a shortcut 's.url' of its address is merged
    } const kCases[] = {
        {"read from a shortcut", {NodeKind::NewLink, "News", "u", "", "News", true}, "s"},
        {"titled elsewhere since", {NodeKind::NewLink, "Real", "u", "", "News", true}, "Real"},
        {"from a bookmark file", {NodeKind::Link, "News", "u", "", "News"}, "News"},
    };
    for (const Case& c : kCases) {
        auto target = Build(c.target);
        // Both file names are fixed, so the shorter fixed "s" replaces "News" under the rule the
        // previous test shows.
        target->ieNameFixed = true;
        auto shortcut = Build({NodeKind::NewLink, "s", "u", "", "s", true});
        shortcut->ieNameFixed = true;
        MergeAttributes(*target, *shortcut);
        EXPECT_EQ(target->IeName(), "s") << c.what;
        EXPECT_EQ(target->Name(), c.name) << c.what;
    }
}

// The target is untitled and holds a fixed file name. A Favorites source whose title is only that
// same file name gives the target no title. A renamed file, or the same text from a bookmark file,
// does become the title.
TEST(BookmarkMergeTest, AFileNameMadeUpForAnUntitledNodeIsNoTitle) {
    struct Case {
        const char* what;
        std::string targetIeName;
        NodeShape source;
        std::string name;  // of the target afterwards
    } const kCases[] = {
        {"the file it was written as", "_", {NodeKind::NewLink, "_", "u", "", "_", true}, ""},
        {"a numbered one", "1", {NodeKind::NewLink, "1", "u", "", "1", true}, ""},
        {"a file the user renamed",
         "_",
         {NodeKind::NewLink, "Real", "u", "", "Real", true},
         "Real"},
        {"a name from a bookmark file", "_", {NodeKind::NewLink, "_", "u", "", "_"}, "_"},
    };
    for (const Case& c : kCases) {
        BookmarkNode target;
        target.SetKind(NodeKind::Link);
        target.SetUrl("u");
        target.SetIeName(c.targetIeName);
        target.ieNameFixed = true;
        MergeAttributes(target, *Build(c.source));
        EXPECT_EQ(target.Name(), c.name) << c.what;
    }
}

// The link matches the newer copy by address "u" and takes the title "New" (lastModified 10 over
// 0). Its key follows the new title only when the file name is unfixed and came from the old
// title: equal, numbered after it, or numbered for an empty title. A fixed name and a name taken
// from elsewhere both stay.
TEST(BookmarkMergeTest, AFileNameTheOldTitleGaveFollowsTheNewOne) {
    // Read back from a file that keeps no file names, the title alone gives the file name.
    struct Case {
        const char* what;
        std::string name;
        std::string ieName;
        bool fixed;
        std::string key;  // after a newer copy titled "New" was merged
    } const kCases[] = {
        {"derived from the old title", "Old", "Old", false, "New"},
        {"numbered after the old title", "Old", "Old 2", false, "New"},
        {"numbered for an untitled link", "", "1", false, "New"},
        {"kept in a file", "Old", "Old", true, "Old"},
        {"taken from a Favorites file", "Old", "Mine", false, "Mine"},
    };
    for (const Case& c : kCases) {
        BookmarkNode parent;
        // An untitled first child makes the tested link a later sibling. Its key is empty, which
        // is what the numbered name "1" counts after.
        Add(parent, NodeKind::Link, "", "first");
        BookmarkNode* link = Add(parent, NodeKind::Link, c.name, "u");
        link->SetIeName(c.ieName);
        link->ieNameFixed = c.fixed;
        auto newer = MakeNode(NodeKind::NewLink, "New", "u");
        newer->lastModified = 10;
        // The link is the only child at "u", so the merge must land on it.
        ASSERT_EQ(MergeChild(parent, *newer), link) << c.what;
        EXPECT_EQ(link->Name(), "New") << c.what;
        EXPECT_EQ(link->IeKey(), c.key) << c.what;
    }
}

// An incoming folder with no match is appended as a copy without its children, seen once. "FOLDER"
// then meets it by name ignoring case, and adds one to its count instead of appending a third
// child.
TEST(BookmarkMergeTest, MergeChildAppendsOrMerges) {
    BookmarkNode parent;
    Add(parent, NodeKind::Link, "Existing", "x");
    auto folder = MakeNode(NodeKind::NewFolder, "Folder");
    Add(*folder, NodeKind::NewLink, "ignored child", "c");

    BookmarkNode* added = MergeChild(parent, *folder);
    EXPECT_EQ(parent.LastChild(), added);
    EXPECT_EQ(added->FirstChild(), nullptr) << "children of the incoming node are not merged";
    EXPECT_EQ(added->seenCount, 1);

    auto same = MakeNode(NodeKind::NewFolder, "FOLDER");
    EXPECT_EQ(MergeChild(parent, *same), added);
    EXPECT_EQ(added->seenCount, 2);
    EXPECT_EQ(Children(parent).size(), 2u);
}

// Each merge changes a field the parent's index files the link under. Later lookups find it only
// if the index follows. First the fixed shorter Favorites name "Old" replaces "Old name". Then a
// feed reaches it by file name "old". Then another feed reaches it by the feed address "f" that
// the merge gave it.
TEST(BookmarkMergeTest, MergeChildFindsNodesWhoseKeysChangedInTheMerge) {
    BookmarkNode parent;
    Add(parent, NodeKind::Link, "first", "a");
    BookmarkNode* link = Add(parent, NodeKind::Link, "Old name", "u");
    ASSERT_EQ(link->IeName(), "Old name");

    // A fixed shorter Favorites name replaces the file name the index holds the link under.
    auto fromFavorites = MakeNode(NodeKind::NewLink, "Old", "u");
    fromFavorites->SetIeName("Old");
    fromFavorites->ieNameFixed = true;
    fromFavorites->SetFromFavorites(true);
    ASSERT_EQ(MergeChild(parent, *fromFavorites), link);
    ASSERT_EQ(link->IeName(), "Old");

    auto feed = MakeNode(NodeKind::NewFeed, "Feed", "");
    feed->SetFeedUrl("f");
    feed->SetIeName("old");
    EXPECT_EQ(MergeChild(parent, *feed), link) << "found under its new file name";
    EXPECT_EQ(link->Kind(), NodeKind::NewFeed);

    auto byFeed = MakeNode(NodeKind::NewFeed, "x", "");
    byFeed->SetFeedUrl("F");
    byFeed->SetIeName("unrelated");
    EXPECT_EQ(MergeChild(parent, *byFeed), link) << "found under its new feed address";
}

// With threshold 3, non-new children seen fewer than three times are removed, with their subtrees.
// Names and addresses are reported in tree order, a folder with an empty address and a feed with
// its feed address. The NewLink and the toolbar are kept despite low counts. Kept nodes are
// settled to plain kinds and their counts reset to zero.
TEST(BookmarkMergeTest, PruneMissingDeletesWhatWasNotSeenEverywhere) {
    BookmarkNode root;
    BookmarkNode* seenTwice = Add(root, NodeKind::Link, "Twice", "t");
    seenTwice->seenCount = 2;
    BookmarkNode* everywhere = Add(root, NodeKind::Link, "Thrice", "e");
    everywhere->seenCount = 3;
    BookmarkNode* folder = Add(root, NodeKind::Folder, "Folder");
    folder->seenCount = 2;
    Add(*folder, NodeKind::NewLink, "New inside", "n");
    BookmarkNode* keptFolder = Add(root, NodeKind::Folder, "Kept");
    keptFolder->seenCount = 3;
    BookmarkNode* feed = Add(*keptFolder, NodeKind::Feed, "Feed", "site");
    feed->SetFeedUrl("feed");
    feed->seenCount = 1;
    BookmarkNode* fresh = Add(*keptFolder, NodeKind::NewLink, "Fresh", "f");
    Add(root, NodeKind::ToolbarFolder, "Toolbar")->seenCount = 0;

    std::vector<std::string> names, addresses;
    PruneMissing(root, 3, names, addresses);
    EXPECT_EQ(names, (std::vector<std::string>{"Twice", "Folder", "Feed"}));
    EXPECT_EQ(addresses, (std::vector<std::string>{"t", "", "feed"}));
    EXPECT_EQ(Children(root),
              (std::vector<const BookmarkNode*>{everywhere, keptFolder, root.LastChild()}));
    EXPECT_EQ(Children(*keptFolder), (std::vector<const BookmarkNode*>{fresh}));
    EXPECT_EQ(fresh->Kind(), NodeKind::Link);
    EXPECT_EQ(fresh->seenCount, 0);
    EXPECT_EQ(root.seenCount, 0);
}

// A threshold of zero removes nothing. It only turns New kinds into settled ones and resets seen
// counts, the folder's included.
TEST(BookmarkMergeTest, PruneMissingWithThresholdZeroOnlySettles) {
    BookmarkNode root;
    BookmarkNode* folder = Add(root, NodeKind::NewFolder, "F");
    BookmarkNode* feed = Add(*folder, NodeKind::NewFeed, "Feed");
    BookmarkNode* link = Add(*folder, NodeKind::NewLink, "L", "l");
    link->seenCount = 4;
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(folder->Kind(), NodeKind::Folder);
    EXPECT_EQ(feed->Kind(), NodeKind::Feed);
    EXPECT_EQ(link->Kind(), NodeKind::Link);
    EXPECT_EQ(link->seenCount, 0);
    EXPECT_EQ(folder->seenCount, 0);
}

// "U" meets "u" ignoring case. Merging the same incoming link twice counts twice on the one child
// and appends nothing.
TEST(BookmarkMergeTest, SameLinkTwiceInOneSourceCountsTwice) {
    BookmarkNode root;
    BookmarkNode* link = Add(root, NodeKind::Link, "L", "u");
    link->seenCount = 0;
    auto incoming = MakeNode(NodeKind::NewLink, "L", "U");
    MergeChild(root, *incoming);
    MergeChild(root, *incoming);
    EXPECT_EQ(link->seenCount, 2);
    EXPECT_EQ(Children(root).size(), 1u);
}

// The plain rule: the first child in order that is the same bookmark; for an entry of a
// Favorites folder, the first such child written under its file name, if there is one; for a
// feed with a feed address, the first feed of that address, if there is one.
BookmarkNode* LinearFindMatch(BookmarkNode& parent, const BookmarkNode& node) {
    // A None node meets nothing, not even another None.
    if (node.Kind() == NodeKind::None) {
        return nullptr;
    }
    // Any toolbar meets the first toolbar child, whatever either is named.
    if (IsToolbarFolder(node.Kind())) {
        for (BookmarkNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
            if (IsToolbarFolder(child->Kind())) {
                return child;
            }
        }
        return nullptr;
    }
    // An empty file name skips this pass, as the row "an empty ieName names no file" expects.
    if (node.FromFavorites() && !node.IeName().empty()) {
        for (BookmarkNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
            if (bookmark_merge_internal::IsSameBookmark(*child, node) &&
                EqualsIgnoringCase(child->IeKey(), node.IeName())) {
                return child;
            }
        }
    }
    // Only a feed child is compared here. A link that merely holds the name is left to the last
    // pass, which keeps a feed from joining a link when a feed of its address exists.
    if (IsFeed(node.Kind()) && !node.FeedUrl().empty()) {
        for (BookmarkNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
            if (IsFeed(child->Kind()) && EqualsIgnoringCase(child->FeedUrl(), node.FeedUrl())) {
                return child;
            }
        }
    }
    for (BookmarkNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
        if (bookmark_merge_internal::IsSameBookmark(*child, node)) {
            return child;
        }
    }
    return nullptr;
}

// The plain numbering: "key", then "key 1", "key 2" ("1", "2" for an empty key)... until no
// child holds the name with another address in its file, or as a feed where the node is none
// or the other way round.
std::string LinearFileName(BookmarkNode& parent, BookmarkNode& node) {
    // The first child keeps its file name as it is, possibly empty, which is what AppendChild
    // does.
    if (parent.FirstChild() == nullptr) {
        return node.IeName();
    }
    const std::string key = node.IeKey();
    std::string candidate = key;
    for (int counter = 1;; ++counter) {
        bool conflict = false;
        for (BookmarkNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
            // A folder's file holds no address.
            auto address = [](const BookmarkNode& n) {
                return IsFolderKind(n.Kind()) ? std::string() : n.Url();
            };
            // A folder and a link never meet on disk.
            const bool folderAndLink = (IsFolderKind(child->Kind()) && IsLink(node.Kind())) ||
                                       (IsLink(child->Kind()) && IsFolderKind(node.Kind()));
            // A sibling conflicts when its key equals the candidate ignoring case and one of two
            // things holds: its address differs, or exactly one of the pair is a feed. A folder
            // and a link never conflict. Two folders compare empty addresses and so never conflict
            // either.
            conflict =
                conflict || (EqualsIgnoringCase(child->IeKey(), candidate) && !folderAndLink &&
                             (!EqualsIgnoringCase(address(*child), address(node)) ||
                              IsFeed(child->Kind()) != IsFeed(node.Kind())));
        }
        if (!conflict) {
            return candidate;
        }
        // Key "News" tries "News", "News 1", "News 2"; an empty key tries "", "1", "2".
        candidate = (key.empty() ? "" : key + " ") + std::to_string(counter);
    }
}

// Twenty fixed seeds of 400 random steps each. A failure names its seed and step and replays the
// same way.
TEST(BookmarkMergeTest, IndexedMatchingAgreesWithALinearScan) {
    // Few distinct texts in mixed letter case, so that duplicates, case variants, cross-kind
    // file-name matches and numbered names all occur, and merges keep changing indexed fields.
    const std::vector<std::string> texts = {"News", "news", "NEWS 1", "News 2", "news 1 1", "Blog",
                                            "blog", "a",    "A",      "a 1",    ""};
    const NodeKind kinds[] = {NodeKind::NewLink,       NodeKind::NewFolder, NodeKind::NewFeed,
                              NodeKind::ToolbarFolder, NodeKind::Link,      NodeKind::Feed,
                              NodeKind::Folder,        NodeKind::None};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](const std::vector<std::string>& from) {
            return from[random() % from.size()];
        };
        BookmarkNode parent;
        for (int step = 0; step < 400; ++step) {
            BookmarkNode node;
            // None and toolbar kinds are included, so the early exits of the matcher are exercised
            // as well.
            node.SetKind(kinds[random() % std::size(kinds)]);
            node.SetName(pick(texts));
            node.SetUrl(pick(texts));
            node.SetFeedUrl(random() % 2 ? pick(texts) : "");
            node.SetIeName(random() % 2 ? pick(texts) : "");
            node.ieNameFixed = random() % 2;
            node.SetFromFavorites(random() % 2);
            node.lastModified = static_cast<int32_t>(random() % 4);
            // Both matchers run before the step changes the tree, so they see the same siblings.
            BookmarkNode* match = FindMatch(parent, node);
            ASSERT_EQ(match, LinearFindMatch(parent, node)) << "seed " << seed << " step " << step;
            // Of twenty values, one removes the first child and one prunes. Values 2 to 7 append,
            // and so do all the rest when nothing matches. Any other value merges into the match.
            const int action = static_cast<int>(random() % 20);
            if (action == 0 && parent.FirstChild()) {
                parent.RemoveChild(parent.FirstChild());
            } else if (action == 1) {
                std::vector<std::string> names, addresses;
                // Threshold 2 removes non-new children seen fewer than twice and settles the rest,
                // so later steps meet settled kinds and reset counts.
                PruneMissing(parent, 2, names, addresses);
            } else if (action < 8 || match == nullptr) {
                // Appending directly also meets siblings with the node's own address.
                const std::string expected = LinearFileName(parent, node);
                BookmarkNode* added = nullptr;
                if (match) {
                    // A direct append of a matching node adds a duplicate, so the index must
                    // number a node against a sibling holding its own address.
                    parent.AppendChild(std::make_unique<BookmarkNode>(node));
                    added = parent.LastChild();
                } else {
                    added = MergeChild(parent, node);
                }
                ASSERT_EQ(added->IeName(), expected) << "seed " << seed << " step " << step;
            } else {
                // Merging into an existing child changes its indexed fields, which the next
                // FindMatch comparison then checks.
                MergeChild(parent, node);
            }
        }
    }
}

}  // namespace
