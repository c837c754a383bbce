// Tests of the Favorites folder: reading, writing in place, shortcut files and folder utilities.
#include "bookmarks/favorites_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/netscape_file.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "support/bookmark_trees.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using testing_trees::Add;
using testing_trees::Children;
using testing_trees::Describe;
using testing_trees::FakeRun;
using testing_trees::SameTree;

using Files = std::vector<std::pair<std::string, std::string>>;

// The text of a shortcut file as the program creates it.
std::string Shortcut(const std::string& url) {
    // Lines end in CR LF and the file holds nothing else, so every expectation built from this
    // breaks if the writer changes how it lays out a new shortcut.
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

// A feed with no address of its own is expected to be written with this text as its URL; a feed
// that has an address keeps it, as Blog does in WriteMapsNodesToEntries.
const std::string kNotice = kFeedNoticeAddress;

// Every node below `parent`, one line each ("/Folder/Name kind url= ie= fixed fav"), sorted:
// a folder reads in file-system order, which the tests do not fix.
void FlattenInto(const BookmarkNode& parent, const std::string& path,
                 std::vector<std::string>& lines) {
    // Each line carries the node's path from the root, its kind as the enum's integer value, its
    // address, its Favorites file name and two flags, so a single string comparison checks all of
    // them at once.
    for (const BookmarkNode* n : Children(parent)) {
        const std::string here = path + "/" + n->Name();
        lines.push_back(here + " " + std::to_string(static_cast<int>(n->Kind())) +
                        " url=" + n->Url() + " ie=" + n->IeName() +
                        (n->ieNameFixed ? " fixed" : "") + (n->FromFavorites() ? " fav" : ""));
        // Descends into every child, links included, so the recursion goes exactly as deep as the
        // tree does.
        FlattenInto(*n, here, lines);
    }
}

std::vector<std::string> Flatten(const BookmarkNode& root) {
    std::vector<std::string> lines;
    FlattenInto(root, "", lines);
    // Sorting makes the result independent of sibling order, which for a read folder follows the
    // directory listing.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Everything below `folder`, hidden entries included, sorted: "dir/", "file=content",
// "link -> target".
std::vector<std::string> Snapshot(const std::string& folder) {
    std::vector<std::string> entries;
    // The iterator does not follow directory symlinks by default, so a link to a folder is listed
    // but never entered; the symlink tests depend on that to see that nothing outside the folder
    // was touched.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        // The symlink check must come first because is_directory follows the link, so a link to a
        // folder would otherwise be listed as "dir/".
        if (entry.is_symlink()) {
            entries.push_back(relative + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            entries.push_back(relative + "/");
        } else {
            std::string content;
            // File contents go in byte for byte, so any change to a single byte of a shortcut
            // shows up as a different entry.
            ReadWholeFile(entry.path().string(), content);
            entries.push_back(relative + "=" + content);
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Takes its argument by value so that literal lists can be passed in and sorted without a named
// variable.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Counts levels of nodes below `parent`: a root holding one link gives 1, and a folder holding a
// link gives 2, because a node with no children adds 0 below itself.
int Depth(const BookmarkNode& parent) {
    int deepest = 0;
    for (const BookmarkNode* n : Children(parent)) {
        deepest = std::max(deepest, 1 + Depth(*n));
    }
    return deepest;
}

// lstat reports the entry itself, not a link's target. A changed inode shows that a file was
// replaced by a new one rather than written over or left alone.
ino_t Inode(const std::string& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_ino;
}

mode_t Mode(const std::string& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    // The mask keeps the permission bits along with setuid, setgid and sticky and drops the
    // file-type bits, so the result compares directly with values such as 0400.
    return info.st_mode & 07777;
}

// Gives `node` the Favorites file name `ieName`, as a merge may.
BookmarkNode* WithIeName(BookmarkNode* node, const std::string& ieName) {
    // Lets a test choose the file name a node is written under independently of its title, as if a
    // merge had set it.
    node->SetIeName(ieName);
    return node;
}

BookmarkNode* AddFeed(BookmarkNode& parent, NodeKind kind, const std::string& name,
                      const std::string& url, const std::string& feedUrl) {
    // The feed address is stored apart from `url`, so a feed may have an empty url and still be a
    // distinct feed.
    BookmarkNode* feed = Add(parent, kind, name, url);
    feed->SetFeedUrl(feedUrl);
    return feed;
}

// Sets the process umask for one scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces; storing it lets the destructor restore the process-wide
    // value even when an assertion leaves the scope early.
    explicit ScopedUmask(mode_t mask) : previous(umask(mask)) {}
    ~ScopedUmask() { umask(previous); }

private:
    mode_t previous;
};

// Each case writes its files into a fresh folder, reads it into an empty tree and compares the
// flattened tree. Together the cases show that titles come back escaped while file names stay raw,
// that every node read gets " fixed fav", and that only a top-level "Links" folder gets its own
// kind.
TEST(FavoritesFolderTest, ReadMapsEntriesToNodes) {
    // The notice is given here in odd letter case, and the case that uses it expects that node to
    // get a different kind from ordinary links, so the reader's match ignores letter case.
    const std::string notice =
        "JAVASCRIPT: ALERT('rss FEEDS ARE NOT SUPPORTED IN INTERNET EXPLORER');";
    // `nodes` holds the expected Flatten lines in any order, because they are sorted before the
    // comparison.
    struct Case {
        const char* what;
        Files files;
        std::vector<std::string> nodes;
    } const kCases[] = {
        {"shortcut, folder and the links folder",
         {{"News.url", Shortcut("a")},
          {"Tech/Blog.url", Shortcut("b")},
          {"Links/Bar.url", Shortcut("c")}},
         {"/News 4 url=a ie=News fixed fav", "/Tech 5 url= ie=Tech fixed fav",
          "/Tech/Blog 4 url=b ie=Blog fixed fav", "/Links 3 url= ie=Links fixed fav",
          "/Links/Bar 4 url=c ie=Bar fixed fav"}},
        {"names are escaped, file names kept",
         {{"Tom & Jerry.url", Shortcut("t")}},
         {"/Tom &amp; Jerry 4 url=t ie=Tom & Jerry fixed fav"}},
        {"feed notice in any letter case",
         {{"Planet.url", Shortcut(notice)}},
         {"/Planet 6 url=" + notice + " ie=Planet fixed fav"}},
        {"extension in any letter case, split at the last dot",
         {{"A.URL", Shortcut("a")}, {"v1.2.Url", Shortcut("v")}},
         {"/A 4 url=a ie=A fixed fav", "/v1.2 4 url=v ie=v1.2 fixed fav"}},
        {"folders keep their whole name",
         {{"Release 1.2/Notes.url", Shortcut("n")}},
         {"/Release 1.2 5 url= ie=Release 1.2 fixed fav",
          "/Release 1.2/Notes 4 url=n ie=Notes fixed fav"}},
        {"a links shortcut at the top is a link",
         {{"LINKS.url", Shortcut("l")}},
         {"/LINKS 4 url=l ie=LINKS fixed fav"}},
        {"whole addresses, without CR",
         {{"Long.url", Shortcut("http://long/" + std::string(2000, 'x'))},
          {"CR.url", "[InternetShortcut]\r\nURL=http://a/\rb\r\n"}},
         {"/Long 4 url=http://long/" + std::string(2000, 'x') + " ie=Long fixed fav",
          "/CR 4 url=http://a/b ie=CR fixed fav"}},
        {"links below the top level is an ordinary folder",
         {{"Tech/links/Deep.url", Shortcut("d")}},
         {"/Tech 5 url= ie=Tech fixed fav", "/Tech/links 5 url= ie=links fixed fav",
          "/Tech/links/Deep 4 url=d ie=Deep fixed fav"}},
        {"environment variables are not expanded",
         {{"Home.url", Shortcut("$HOME/x")}, {"Path.url", Shortcut("%PATH%")}},
         {"/Home 4 url=$HOME/x ie=Home fixed fav", "/Path 4 url=%PATH% ie=Path fixed fav"}},
        {"other files, shortcuts without address and hidden entries are skipped",
         {{"readme.txt", "x"},
          {"noextension", Shortcut("a")},
          {"Elsewhere.url", "[Other]\r\nURL=a\r\n"},
          {".Hidden.url", Shortcut("h")},
          {".hidden/Inside.url", Shortcut("i")}},
         {}},
        {"an empty address is a link without one, as written for one",
         {{"Empty.url", Shortcut("")}},
         {"/Empty 4 url= ie=Empty fixed fav"}},
    };
    // A fresh TempFolder and root per case keep files and nodes from one case out of the next.
    for (const Case& c : kCases) {
        TempFolder temp;
        for (const auto& [name, content] : c.files) {
            temp.Write(name, content);
        }
        BookmarkNode root;
        FakeRun run(&root);
        EXPECT_TRUE(ReadFavorites(temp.Path(), root, run)) << c.what;
        EXPECT_EQ(Flatten(root), Sorted(c.nodes)) << c.what;
    }
}

// A folder that does not exist counts as success with nothing added, so a first run before any
// Favorites folder exists does not fail.
TEST(FavoritesFolderTest, MissingFolderReadsAsEmpty) {
    TempFolder temp;
    BookmarkNode root;
    FakeRun run(&root);
    EXPECT_TRUE(ReadFavorites(temp / "missing", root, run));
    EXPECT_EQ(root.FirstChild(), nullptr);
}

// With stop already set, the read fails before adding even the one node on disk, so the stop is
// checked before the first entry is taken in.
TEST(FavoritesFolderTest, ReadGivesUpWhenTheRunStops) {
    TempFolder temp;
    temp.Write("News.url", Shortcut("a"));
    BookmarkNode root;
    FakeRun run(&root);
    run.stop = true;
    EXPECT_FALSE(ReadFavorites(temp.Path(), root, run));
    EXPECT_EQ(root.FirstChild(), nullptr);
}

// The reader must not go deeper than kMaxFolderDepth, and the writer must then leave the unseen
// deeper entries alone: neither deleted as missing nor rewritten.
TEST(FavoritesFolderTest, ReadStopsDescendingAtTheDepthLimitAndWriteLeavesTheRestAlone) {
    TempFolder temp;
    std::string relative;
    // Level 0 writes "d/s.url", level 1 writes "d/d/s.url", and so on, giving a chain of
    // kMaxFolderDepth + 3 folders, each holding one shortcut.
    for (int level = 0; level < kMaxFolderDepth + 3; ++level) {
        relative += "d/";
        temp.Write(relative + "s.url", Shortcut("u" + std::to_string(level)));
    }
    BookmarkNode root;
    FakeRun run(&root);
    ASSERT_TRUE(ReadFavorites(temp.Path(), root, run));
    EXPECT_EQ(Depth(root), kMaxFolderDepth);

    const std::vector<std::string> before = Snapshot(temp.Path());
    EXPECT_TRUE(WriteFavorites(temp.Path(), root, run));
    // An identical snapshot means no file deeper down was removed and every file that was seen was
    // left byte for byte as it was.
    EXPECT_EQ(Snapshot(temp.Path()), before);
}

// Each case builds a tree in code, writes it into an empty folder and compares the folder's
// snapshot. The cases show titles unescaped into file names, new folders created even when empty,
// and numbering whenever names meet.
TEST(FavoritesFolderTest, WriteMapsNodesToEntries) {
    struct Case {
        const char* what;
        std::function<void(BookmarkNode&)> build;
        std::vector<std::string> entries;
    } const kCases[] = {
        {"links, feeds and folders",
         [](BookmarkNode& root) {
             Add(root, NodeKind::NewLink, "News", "http://news/");
             AddFeed(root, NodeKind::Feed, "Blog", "http://blog/", "http://blog/rss");
             AddFeed(root, NodeKind::Feed, "Pod", "", "http://pod/rss");
             AddFeed(root, NodeKind::NewFeed, "Cast", "", "http://cast/rss");
             BookmarkNode* tech = Add(root, NodeKind::Folder, "Tech &amp; Co");
             Add(*tech, NodeKind::Link, "Tom &amp; Jerry", "t");
             Add(*tech, NodeKind::NewFolder, "Release 1.2");
             // The expected entries have no file for this node, so a node of kind None is skipped
             // by the writer.
             Add(root, NodeKind::None, "Nothing", "n");
         },
         {"Blog.url=" + Shortcut("http://blog/"), "Cast.url=" + Shortcut(kNotice),
          "News.url=" + Shortcut("http://news/"), "Pod.url=" + Shortcut(kNotice), "Tech & Co/",
          "Tech & Co/Release 1.2/", "Tech & Co/Tom & Jerry.url=" + Shortcut("t")}},
        {"the toolbar folder goes to Links at the top level, deeper down it is a folder",
         [](BookmarkNode& root) {
             // A toolbar folder at the top level is written as "Links", whatever its title; one
             // deeper down keeps its title as an ordinary folder name.
             BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Bookmarks Toolbar Folder");
             Add(*toolbar, NodeKind::Link, "Bar", "b");
             BookmarkNode* sub = Add(root, NodeKind::Folder, "Sub");
             BookmarkNode* inner = Add(*sub, NodeKind::ToolbarFolder, "Inner");
             Add(*inner, NodeKind::Link, "Kept", "k");
         },
         {"Links/", "Links/Bar.url=" + Shortcut("b"), "Sub/", "Sub/Inner/",
          "Sub/Inner/Kept.url=" + Shortcut("k")}},
        {"Links at the top level is the toolbar's alone",
         [](BookmarkNode& root) {
             // The top-level user folder "Links" must move to "Links 1" because "Links" belongs to
             // the toolbar; "links" under Sub is not affected, since the reservation applies only
             // at the top.
             Add(*Add(root, NodeKind::Folder, "Links"), NodeKind::Link, "Mine", "m");
             Add(*Add(root, NodeKind::Folder, "Sub"), NodeKind::Folder, "links");
         },
         {"Links 1/", "Links 1/Mine.url=" + Shortcut("m"), "Sub/", "Sub/links/"}},
        {"folders whose names meet on disk get numbered folders",
         [](BookmarkNode& root) {
             // "TV/Film" loses its slash and meets "TVFilm", so the second folder becomes "TVFilm
             // 1". The link "TVFilm 1" still fits because its file carries ".url". The folder
             // keyed "X.url" takes that exact name, which pushes link X to "X 1.url".
             Add(*Add(root, NodeKind::Folder, "TV/Film"), NodeKind::Link, "A", "a");
             Add(*Add(root, NodeKind::Folder, "TVFilm"), NodeKind::Link, "B", "b");
             Add(root, NodeKind::Link, "TVFilm 1", "c");
             WithIeName(Add(root, NodeKind::Folder, "Shortcut"), "X.url");
             Add(root, NodeKind::Link, "X", "x");
         },
         {"TVFilm/", "TVFilm/A.url=" + Shortcut("a"), "TVFilm 1/",
          "TVFilm 1/B.url=" + Shortcut("b"), "TVFilm 1.url=" + Shortcut("c"), "X.url/",
          "X 1.url=" + Shortcut("x")}},
        {"control characters never reach file names",
         [](BookmarkNode& root) {
             // Each run of control characters becomes one blank and blanks at the ends are
             // trimmed: the escape and BEL give "a ]0;TITLE", and CR LF plus the trailing control
             // byte give "two lines".
             Add(root, NodeKind::NewLink, "a\x1b]0;TITLE\x07", "e");
             Add(root, NodeKind::NewFolder, "two\r\nlines\x01");
         },
         {"a ]0;TITLE.url=" + Shortcut("e"), "two lines/"}},
        {"environment variables are written as they are",
         [](BookmarkNode& root) {
             // The writer stores "$" and "%" addresses unexpanded, matching the reader, which does
             // not expand them either.
             Add(root, NodeKind::NewLink, "Home", "$HOME/x");
             Add(root, NodeKind::NewLink, "Path", "%PATH%");
         },
         {"Home.url=" + Shortcut("$HOME/x"), "Path.url=" + Shortcut("%PATH%")}},
        {"line breaks cannot add lines to a shortcut",
         [](BookmarkNode& root) { Add(root, NodeKind::NewLink, "A", "http://a/\r\n[X]\nk=v"); },
         {"A.url=" + Shortcut("http://a/[X]k=v")}},
        {"siblings with one key and other addresses get numbered files",
         [](BookmarkNode& root) {
             // Keys are compared without regard to letter case and the numbering is shared: "x",
             // "x" and "X" give "x", "x 1" and "X 2", each keeping its own letters. Node w has no
             // file of its own, because its address differs from x's only in letter case. The two
             // "f" feeds differ only in feed address, and both still get files.
             Add(root, NodeKind::NewLink, "x", "a");
             WithIeName(Add(root, NodeKind::NewLink, "y", "b"), "x");
             WithIeName(Add(root, NodeKind::NewLink, "z", "c"), "X");
             WithIeName(Add(root, NodeKind::NewLink, "w", "A"), "x");  // same link
             AddFeed(root, NodeKind::Feed, "f", "", "http://one/rss");
             AddFeed(root, NodeKind::Feed, "f", "", "http://two/rss");
         },
         {"f.url=" + Shortcut(kNotice), "f 1.url=" + Shortcut(kNotice), "x.url=" + Shortcut("a"),
          "x 1.url=" + Shortcut("b"), "X 2.url=" + Shortcut("c")}},
    };
    // Each case uses its own empty folder and tree, so numbering in one case cannot affect the
    // next.
    for (const Case& c : kCases) {
        TempFolder temp;
        BookmarkNode root;
        c.build(root);
        FakeRun run(&root);
        EXPECT_TRUE(WriteFavorites(temp.Path(), root, run)) << c.what;
        EXPECT_EQ(Snapshot(temp.Path()), Sorted(c.entries)) << c.what;
    }
}

// Keys with path separators, dot names, NUL bytes or leading dots must all land as plain files
// directly inside Favorites. Reading back must then match every written file to the node it came
// from, so no extra node appears.
TEST(FavoritesFolderTest, HostileKeysStayInsideTheFolderAndVisible) {
    TempFolder temp;
    // The folder is created first because WritingIntoAMissingFolderCreatesNothing shows the writer
    // creates nothing in a missing folder.
    const std::string folder = temp / "Favorites";
    ASSERT_TRUE(CreateFolder(folder));
    BookmarkNode root;
    const std::pair<std::string, std::string> kKeys[] = {
        {"../x", "u1"},     {"a/b", "u2"},   {".", "u3"},
        {"", "u4"},         {"..", "u5"},    {std::string("a\0b", 3), "u6"},
        {"..hidden", "u7"}, {" . x ", "u8"},
    };
    // The "a\0b" key is built with an explicit length of 3 so the NUL stays inside the string. Per
    // the expectations it becomes "ab 1" after "a/b" has taken "ab".
    for (const auto& [key, url] : kKeys) {
        // An empty name as well: an empty key survives only when the title gives none either.
        WithIeName(Add(root, NodeKind::NewLink, "", url), key);
    }
    // A folder keyed "../evil" is expected as "evil/" inside Favorites, and its child is written
    // inside it.
    WithIeName(Add(root, NodeKind::NewFolder, "Evil"), "../evil");
    // LastChild is the "Evil" folder just added, so "Inside" goes into it.
    Add(*root.LastChild(), NodeKind::NewLink, "Inside", "u9");
    FakeRun run(&root);

    EXPECT_TRUE(WriteFavorites(folder, root, run));
    EXPECT_EQ(
        Snapshot(temp.Path()),
        Sorted({"Favorites/", "Favorites/x.url=" + Shortcut("u1"),
                "Favorites/ab.url=" + Shortcut("u2"), "Favorites/_.url=" + Shortcut("u3"),
                "Favorites/_ 1.url=" + Shortcut("u4"), "Favorites/_ 2.url=" + Shortcut("u5"),
                "Favorites/ab 1.url=" + Shortcut("u6"), "Favorites/hidden.url=" + Shortcut("u7"),
                "Favorites/x 1.url=" + Shortcut("u8"), "Favorites/evil/",
                "Favorites/evil/Inside.url=" + Shortcut("u9")}));

    // Read back, every node is found again where it was written: nothing new appears.
    const size_t count = Children(root).size();
    // Reading into the same tree rather than a fresh one makes the reader match files to existing
    // nodes, which is what seenCount then shows.
    ASSERT_TRUE(ReadFavorites(folder, root, run));
    EXPECT_EQ(Children(root).size(), count) << Describe(root);
    for (const BookmarkNode* node : Children(root)) {
        // A count of 2 on every top-level node shows the read matched each one. The size check
        // above shows the read created no extra node for a file it failed to match.
        EXPECT_EQ(node->seenCount, 2) << node->Url();
    }
}

// Leading blanks and dots are stripped repeatedly, a trailing dot stays, runs of control
// characters become one blank, and a name left empty becomes "_". Names are cut to at most 251
// bytes: 260 "n" give 251. With 250 "n" and a two-byte character the total is 252, so the whole
// character is dropped, leaving 250. With 248 "n" and two three-byte characters, the first fits
// exactly at 251 and the second is dropped. With 249 "n", a blank and a two-byte character, the
// cut at 250 leaves a trailing blank that is then trimmed, giving 249.
TEST(FavoritesFolderTest, SafeFileName) {
    struct Case {
        std::string key;
        std::string name;
    } const kCases[] = {
        {"News", "News"},
        {"Release 1.2", "Release 1.2"},
        {"../x", "x"},
        {"a/b", "ab"},
        {".", "_"},
        {"..", "_"},
        {"", "_"},
        {"///", "_"},
        {std::string("a\0b", 3), "ab"},
        {".bashrc", "bashrc"},
        {". x ", "x"},
        {"a\x1b]0;T\x07", "a ]0;T"},
        {"line\r\nfeed\x7f", "line feed"},
        {"\x01\x02", "_"},
        {"\t.\nx", "x"},
        {"a.", "a."},
        {"Tom & Jerry", "Tom & Jerry"},
        {std::string(251, 'n'), std::string(251, 'n')},
        {std::string(260, 'n'), std::string(251, 'n')},
        // Cut where a character ends, never inside it.
        {std::string(250, 'n') + "\xc3\xa9", std::string(250, 'n')},
        {std::string(248, 'n') + "\xe2\x82\xac\xe2\x82\xac",
         std::string(248, 'n') + "\xe2\x82\xac"},
        {std::string(249, 'n') + " \xc3\xa9", std::string(249, 'n')},
    };
    for (const Case& c : kCases) {
        // The key is streamed on failure, so a failing case names itself.
        EXPECT_EQ(favorites_folder_internal::SafeFileName(c.key), c.name) << c.key;
    }
}

// A settled node seen only once while another source exists counts as deleted elsewhere, and with
// deleteMissing its file is removed. A folder goes with its contents unless it still holds a new
// node, so Old2 stays for C while B goes. "Unnamed.url" has no node and is left alone. In the two
// cases that delete nothing, "Deleted by the user", which has no file, is written again.
TEST(FavoritesFolderTest, WriteDeletesTheShortcutsOfMissingLinks) {
    auto build = [](BookmarkNode& root) {
        // Sets seenCount on the node and returns it, so each Add can be wrapped in one expression.
        auto seen = [](BookmarkNode* node, int count) {
            node->seenCount = count;
            return node;
        };
        seen(Add(root, NodeKind::Link, "Gone", "g"), 1);
        seen(Add(root, NodeKind::Link, "Deleted by the user", "u"), 1);  // no file: no failure
        seen(Add(root, NodeKind::Link, "Kept", "k"), 2);
        seen(Add(root, NodeKind::NewLink, "Fresh", "f"), 1);
        seen(AddFeed(root, NodeKind::Feed, "Stale", "s", "http://stale/rss"), 1);
        BookmarkNode* old = seen(Add(root, NodeKind::Folder, "Old"), 1);
        seen(Add(*old, NodeKind::Link, "A", "a"), 1);
        BookmarkNode* old2 = seen(Add(root, NodeKind::Folder, "Old2"), 1);
        seen(Add(*old2, NodeKind::Link, "B", "b"), 1);
        seen(Add(*old2, NodeKind::NewLink, "C", "c"), 1);
        // A missing link sharing a key with a kept one deletes its own numbered file only.
        seen(Add(root, NodeKind::Link, "x", "x-kept"), 2);
        seen(WithIeName(Add(root, NodeKind::Link, "y", "x-gone"), "x"), 1);
    };
    // The files present before the write. "Deleted by the user" has no file here, and
    // "Unnamed.url" has no node in the tree.
    const Files existing = {{"Gone.url", Shortcut("g")},     {"Kept.url", Shortcut("k")},
                            {"Stale.url", Shortcut("s")},    {"Old/A.url", Shortcut("a")},
                            {"Old2/B.url", Shortcut("b")},   {"x.url", Shortcut("x-kept")},
                            {"x 1.url", Shortcut("x-gone")}, {"Unnamed.url", Shortcut("u")}};
    // Every node's file plus the file with no node: what the folder holds when nothing is deleted
    // and the new links are written.
    const std::vector<std::string> everything = {"Deleted by the user.url=" + Shortcut("u"),
                                                 "Fresh.url=" + Shortcut("f"),
                                                 "Gone.url=" + Shortcut("g"),
                                                 "Kept.url=" + Shortcut("k"),
                                                 "Old/",
                                                 "Old/A.url=" + Shortcut("a"),
                                                 "Old2/",
                                                 "Old2/B.url=" + Shortcut("b"),
                                                 "Old2/C.url=" + Shortcut("c"),
                                                 "Stale.url=" + Shortcut("s"),
                                                 "Unnamed.url=" + Shortcut("u"),
                                                 "x.url=" + Shortcut("x-kept"),
                                                 "x 1.url=" + Shortcut("x-gone")};
    struct Case {
        const char* what;
        bool deleteMissing;
        // `sources` is the number of sources in the run. With 1, a count of 1 means the node was
        // seen everywhere, so nothing counts as missing.
        int sources;
        std::vector<std::string> entries;
    } const kCases[] = {
        {"deleting with two sources",
         true,
         2,
         {"Fresh.url=" + Shortcut("f"), "Kept.url=" + Shortcut("k"), "Old2/",
          "Old2/C.url=" + Shortcut("c"), "Unnamed.url=" + Shortcut("u"),
          "x.url=" + Shortcut("x-kept")}},
        {"not deleting", false, 2, everything},
        {"one source: seen once is seen everywhere", true, 1, everything},
    };
    // Each case rebuilds both the folder and the tree, because a write changes both.
    for (const Case& c : kCases) {
        TempFolder temp;
        for (const auto& [name, content] : existing) {
            temp.Write(name, content);
        }
        BookmarkNode root;
        build(root);
        FakeRun run(&root);
        run.deleteMissing = c.deleteMissing;
        run.sources = c.sources;
        EXPECT_TRUE(WriteFavorites(temp.Path(), root, run)) << c.what;
        EXPECT_EQ(Snapshot(temp.Path()), Sorted(c.entries)) << c.what;
    }
}

// The identities of the settled nodes below `parent` that a read has seen, sorted, once each.
void CollectSighted(const BookmarkNode& parent, uint64_t identity, std::vector<uint64_t>& out) {
    // Identities are chained from the parent's identity with ChildIdentity, so the same node under
    // another path gives another value. The recursion enters unseen folders too, so seen nodes
    // inside them are still collected.
    for (const BookmarkNode* n : Children(parent)) {
        const uint64_t own = ChildIdentity(identity, *n);
        // New kinds are left out: only nodes already settled before this run can be counted as
        // seen or missing.
        const bool settled = n->Kind() == NodeKind::Link || n->Kind() == NodeKind::Folder ||
                             n->Kind() == NodeKind::Feed || n->Kind() == NodeKind::ToolbarFolder;
        if (settled && n->seenCount > 0) {
            out.push_back(own);
        }
        CollectSighted(*n, own, out);
    }
}

// Sorts and then removes adjacent duplicates, giving each identity once however many times it was
// reported.
std::vector<uint64_t> Unique(std::vector<uint64_t> identities) {
    std::sort(identities.begin(), identities.end());
    identities.erase(std::unique(identities.begin(), identities.end()), identities.end());
    return identities;
}

// What the writer says the folder holds must be exactly what reading it back finds of the tree:
// a node it claims and the reader misses would count as deleted by the user next time.
TEST(FavoritesFolderTest, WriterHoldsWhatReadingBackFinds) {
    TempFolder temp;
    const std::string folder = temp / "Favorites";
    // TempFolder::Write creates the missing parent folders, which is how the folder "Blocked.url"
    // comes to exist.
    temp.Write("Favorites/Blocked.url/inside", "");  // a folder where a shortcut goes
    temp.Write("Favorites/Jam", "a file where a folder goes");
    BookmarkNode root;
    Add(root, NodeKind::Link, "Plain", "http://plain/");
    Add(*Add(root, NodeKind::ToolbarFolder, "Toolbar"), NodeKind::Link, "Bar", "http://bar/");
    BookmarkNode* tech = Add(root, NodeKind::Folder, "Tech");
    Add(*tech, NodeKind::Link, "Blog", "http://blog/");
    Add(*tech, NodeKind::Link, "Blog", "http://blog2/");
    Add(*Add(*tech, NodeKind::ToolbarFolder, "Inner"), NodeKind::Link, "Nested", "http://nested/");
    Add(root, NodeKind::Link, "No address", "");
    // A settled link with seenCount 0 and deleteMissing set has its file deleted, so it is not
    // held.
    Add(root, NodeKind::Link, "Gone", "http://gone/")->seenCount = 0;  // missing: deleted
    BookmarkNode* old = Add(root, NodeKind::Folder, "Old");  // missing and emptied: removed
    old->seenCount = 0;
    Add(*old, NodeKind::Link, "Older", "http://older/")->seenCount = 0;
    BookmarkNode* kept = Add(root, NodeKind::Folder, "Kept");  // missing, kept by a new link
    kept->seenCount = 0;
    Add(*kept, NodeKind::NewLink, "Newer", "http://newer/");
    Add(root, NodeKind::Link, "Blocked", "http://blocked/");
    Add(*Add(root, NodeKind::Folder, "Jam"), NodeKind::Link, "Stuck", "http://stuck/");
    AddFeed(root, NodeKind::Feed, "Pod", "", "http://pod/rss");
    Add(root, NodeKind::Link, "Site", "http://site/");
    // Expected in "Site 1.url", since the link "Site" takes "Site.url".
    AddFeed(root, NodeKind::Feed, "Site", "http://site/", "http://site/rss");  // in Site 1.url
    BookmarkNode* deep = &root;
    // The bound is inclusive, so the chain has kMaxFolderDepth + 1 folders; the expected count of
    // held nodes includes only the first kMaxFolderDepth of them.
    for (int level = 0; level <= kMaxFolderDepth; ++level) {
        deep = Add(*deep, NodeKind::Folder, "d");
    }
    Add(*deep, NodeKind::Link, "Deepest", "http://deepest/");
    FakeRun run(&root);
    run.deleteMissing = true;

    std::vector<uint64_t> held;
    // The optional last argument collects the identities the writer reports as held, even when the
    // write fails.
    EXPECT_FALSE(WriteFavorites(folder, root, run, &held)) << "Blocked and Jam are in the way";
    // Per the count below, 14 nodes outside the deep chain are held, Gone, Old, Older, Blocked,
    // Jam and Stuck are not, and the chain adds kMaxFolderDepth folders.
    held = Unique(held);
    // Plain, the toolbar folder, Bar, Tech, both Blogs, Inner (an ordinary folder below the top
    // level) and Nested, No address, Kept, Newer, Pod, the link and the feed Site, and the
    // folders down to the depth the reader goes.
    EXPECT_EQ(held.size(), 14u + kMaxFolderDepth);

    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);  // settled and unseen, as a run starts
    ASSERT_TRUE(ReadFavorites(folder, root, run));
    std::vector<uint64_t> sighted;
    // kRootIdentity seeds the chain, so these identities are computed as the writer's reported
    // ones are compared.
    CollectSighted(root, kRootIdentity, sighted);
    EXPECT_EQ(Unique(sighted), held) << Describe(root);
}

// With the target missing, the write still reports success but creates neither the folder nor
// anything in it.
TEST(FavoritesFolderTest, WritingIntoAMissingFolderCreatesNothing) {
    TempFolder temp;
    BookmarkNode root;
    Add(root, NodeKind::NewLink, "News", "a");
    Add(root, NodeKind::NewFolder, "Tech");
    FakeRun run(&root);
    EXPECT_TRUE(WriteFavorites(temp / "missing", root, run));
    // The snapshot of the temp root is empty, so not even the "missing" folder was created.
    EXPECT_TRUE(Snapshot(temp.Path()).empty());
}

// Every feed file holds the same notice text as its URL, so the reader can only match feeds back
// to their nodes by file name, including numbered names and names made safe.
TEST(FavoritesFolderTest, FeedsComeBackIntoThemselvesThroughTheirFileName) {
    TempFolder temp;
    BookmarkNode root;
    AddFeed(root, NodeKind::Feed, "Pod", "", "http://pod/rss");
    AddFeed(root, NodeKind::Feed, "Blog", "http://blog/", "http://blog/rss");
    AddFeed(root, NodeKind::Feed, "Pod", "", "http://pod2/rss");  // same key, another feed
    // ".rss" loses its leading dot and is written as "rss.url".
    AddFeed(root, NodeKind::Feed, ".rss", "", "http://dot/rss");  // a name made safe
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);  // settled, as right after loading the Bookset
    // Taken after pruning, so it describes the settled tree.
    const std::vector<std::string> feeds = Flatten(root);
    FakeRun run(&root);

    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    const std::vector<std::string> written = Snapshot(temp.Path());
    EXPECT_EQ(written,
              Sorted({"Blog.url=" + Shortcut("http://blog/"), "Pod.url=" + Shortcut(kNotice),
                      "Pod 1.url=" + Shortcut(kNotice), "rss.url=" + Shortcut(kNotice)}));

    ASSERT_TRUE(ReadFavorites(temp.Path(), root, run));
    // Four children after the read means each file found its own feed: none was added as a new
    // link for the notice address.
    ASSERT_EQ(Children(root).size(), 4u) << Describe(root);
    for (const BookmarkNode* feed : Children(root)) {
        EXPECT_EQ(feed->Kind(), NodeKind::Feed) << feed->FeedUrl();
        // seenCount 1 shows each feed was matched exactly once.
        EXPECT_EQ(feed->seenCount, 1) << feed->FeedUrl();
    }
    // The names given at writing hold: the next run writes the same files.
    PruneMissing(root, 0, names, addresses);
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    // Identical bytes show the names chosen on the first write stuck to their nodes.
    EXPECT_EQ(Snapshot(temp.Path()), written);
}

// The second link's key meets the first, so it is written as "News 1". A fresh read names it after
// its file, while a read into the original tree matches both files to their nodes.
TEST(FavoritesFolderTest, TwoLinksWithOneKeyBothSurviveWriteAndRead) {
    TempFolder temp;
    BookmarkNode root;
    Add(root, NodeKind::Link, "News", "a");
    WithIeName(Add(root, NodeKind::Link, "Daily", "b"), "News");
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);
    FakeRun run(&root);
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));

    BookmarkNode fresh;
    FakeRun freshRun(&fresh);
    ASSERT_TRUE(ReadFavorites(temp.Path(), fresh, freshRun));
    EXPECT_EQ(Flatten(fresh),
              Sorted({"/News 4 url=a ie=News fixed fav", "/News 1 4 url=b ie=News 1 fixed fav"}));

    ASSERT_TRUE(ReadFavorites(temp.Path(), root, run));
    ASSERT_EQ(Children(root).size(), 2u) << Describe(root);
    // Each seen once: neither file was matched to the other node or counted twice.
    EXPECT_EQ(root.FirstChild()->seenCount, 1);
    EXPECT_EQ(root.LastChild()->seenCount, 1);
}

// The reader drops a lone CR from the address. Writing the address it returned is taken as no
// change, while a new address with a CR is written without it.
TEST(FavoritesFolderTest, ACROnlyInTheFileIsNeitherReadNorWritten) {
    TempFolder temp;
    const std::string file = temp.Write("CR.url", "[InternetShortcut]\r\nURL=http://a/\rb\r\n");
    const ino_t before = Inode(file);
    const std::string url = ReadShortcutUrl(file);
    EXPECT_EQ(url, "http://a/b");
    // Writing what was read changes nothing, so the next read finds the same address.
    EXPECT_TRUE(WriteShortcutUrl(file, url));
    // The inode is unchanged, so the file was left as it was even though its bytes still contain
    // the CR.
    EXPECT_EQ(Inode(file), before);
    EXPECT_TRUE(WriteShortcutUrl(file, "http://a/\rc"));
    // The rewritten file takes the standard layout, and the CR inside the value is gone.
    EXPECT_EQ(temp.Read("CR.url"), Shortcut("http://a/c"));
    EXPECT_EQ(ReadShortcutUrl(file), "http://a/c");
}

// Writes the settled tree `root` into an empty folder, reads it back into the tree and writes it
// again: every node must be found where it was written (nothing new, each seen once), its
// name must stay, and the second write must leave the folder as the first left it.
void ExpectWrittenFolderReadsBackIntoTheTree(BookmarkNode& root) {
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);
    const std::vector<std::string> before = Flatten(root);
    std::vector<std::string> titles;
    // Wrapping the lambda in a std::function lets it call itself through the captured reference.
    // It lists titles depth first in child order.
    std::function<void(const BookmarkNode&)> collect = [&](const BookmarkNode& parent) {
        for (const BookmarkNode* n : Children(parent)) {
            titles.push_back(n->Name());
            collect(*n);
        }
    };
    collect(root);

    TempFolder temp;
    FakeRun run(&root);
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    const std::vector<std::string> written = Snapshot(temp.Path());
    ASSERT_TRUE(ReadFavorites(temp.Path(), root, run));
    std::function<void(const BookmarkNode&)> check = [&](const BookmarkNode& parent) {
        for (const BookmarkNode* n : Children(parent)) {
            EXPECT_EQ(n->seenCount, 1) << n->Name() << "\n" << Describe(root);
            check(*n);
        }
    };
    check(root);
    std::vector<std::string> titlesAfter;
    // After the swap, titlesAfter holds the titles before the round trip and titles is empty,
    // ready for collect to fill with the titles after it.
    std::swap(titles, titlesAfter);
    collect(root);
    EXPECT_EQ(titles, titlesAfter) << Describe(root);

    // Settling again before the second write, as a new run would, so the write sees the state it
    // would meet on the next run.
    PruneMissing(root, 0, names, addresses);
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    EXPECT_EQ(Snapshot(temp.Path()), written);
    // Same count of flattened nodes: the round trip neither added nor lost a node at any depth.
    EXPECT_EQ(Flatten(root).size(), before.size());
}

// After a write and a read, the user folder "Links" (written as "Links 1"), the toolbar and the
// link "Links" must stay three nodes, each holding its own link.
TEST(FavoritesFolderTest, AUserFolderNamedLinksStaysApartFromTheToolbar) {
    BookmarkNode root;
    Add(*Add(root, NodeKind::NewFolder, "Links"), NodeKind::NewLink, "Mine", "m");
    Add(*Add(root, NodeKind::ToolbarFolder, "Bookmarks Toolbar Folder"), NodeKind::NewLink, "Bar",
        "b");
    Add(root, NodeKind::NewLink, "Links", "l");
    ExpectWrittenFolderReadsBackIntoTheTree(root);
    auto top = Children(root);
    ASSERT_EQ(top.size(), 3u) << Describe(root);
    EXPECT_EQ(Children(*top[0]).size(), 1u);
    EXPECT_EQ(Children(*top[1]).size(), 1u);
}

// Each folder must come back holding only its own link after the round trip, not the link of
// another folder whose name met it on disk.
TEST(FavoritesFolderTest, FoldersWhoseNamesMeetOnDiskStayApart) {
    BookmarkNode root;
    Add(*Add(root, NodeKind::NewFolder, "TV/Film"), NodeKind::NewLink, "A", "a");
    Add(*Add(root, NodeKind::NewFolder, "TVFilm"), NodeKind::NewLink, "B", "b");
    Add(*Add(root, NodeKind::NewFolder, "TV:Film"), NodeKind::NewLink, "C", "c");
    ExpectWrittenFolderReadsBackIntoTheTree(root);
    for (const BookmarkNode* folder : Children(root)) {
        EXPECT_EQ(Children(*folder).size(), 1u) << Describe(root);
    }
}

// A toolbar folder below the top level is written under its title. Its sibling folder with the
// same title must come back apart from it, and the toolbar kind must come back too.
TEST(FavoritesFolderTest, AToolbarFolderBelowTheTopLevelComesBackIntoItself) {
    BookmarkNode root;
    BookmarkNode* sub = Add(root, NodeKind::NewFolder, "Sub");
    Add(*Add(*sub, NodeKind::ToolbarFolder, "Personal Toolbar"), NodeKind::NewLink, "Bar", "b");
    Add(*Add(*sub, NodeKind::NewFolder, "Personal Toolbar"), NodeKind::NewLink, "Own", "o");
    ExpectWrittenFolderReadsBackIntoTheTree(root);
    auto inSub = Children(*sub);
    ASSERT_EQ(inSub.size(), 2u) << Describe(root);
    EXPECT_EQ(inSub[0]->Kind(), NodeKind::ToolbarFolder);
    EXPECT_EQ(Children(*inSub[0]).size(), 1u);
    EXPECT_EQ(Children(*inSub[1]).size(), 1u);
}

// Empty titles and a title that yields no file name still have to round trip to the same nodes,
// and the link without an address keeps its place.
TEST(FavoritesFolderTest, UntitledNodesKeepTheirEmptyTitlesAndLinksWithoutAddressTheirPlace) {
    BookmarkNode root;
    for (const char* url : {"a", "b", "c"}) {
        Add(root, NodeKind::NewLink, "", url);
    }
    BookmarkNode* folder = Add(root, NodeKind::NewFolder, "");
    Add(*folder, NodeKind::NewLink, "", "d");
    Add(root, NodeKind::NewLink, "?", "e");  // a title that leaves no file name
    Add(root, NodeKind::NewLink, "No address", "");
    ExpectWrittenFolderReadsBackIntoTheTree(root);
}

// Writes the tree `read` into the empty folder `folder` made for it, and reads that afresh:
// the same tree comes back.
void ExpectAFreshCopyReadsBackTheSame(BookmarkNode& read, const std::string& folder) {
    ASSERT_TRUE(CreateFolder(folder));
    FakeRun run(&read);
    ASSERT_TRUE(WriteFavorites(folder, read, run));
    BookmarkNode again;
    FakeRun againRun(&again);
    ASSERT_TRUE(ReadFavorites(folder, again, againRun));
    EXPECT_EQ(Flatten(again), Flatten(read));
}

// Folders " c" and "c" on disk yield the single node "c" among the five expected names, "\r" reads
// as "_", and control bytes and padding are cleaned as SafeFileName does. Names read this way are
// the ones the writer would produce.
TEST(FavoritesFolderTest, NamesTheWriterWouldNotGiveReadAsTheOnesItGives) {
    // Blanks at the ends and control characters never reach a file name the program writes; read
    // as they stand, such names would come back from the folder written as other bookmarks.
    TempFolder temp;
    const std::string user = temp / "user";
    for (const char* folder : {" c", "c", "\r", "tab\tbed"}) {
        // Created directly with CreateFolderTree because these names could not come from the
        // writer.
        ASSERT_TRUE(CreateFolderTree(JoinPath(user, folder))) << folder;
    }
    ASSERT_TRUE(
        WriteFileAtomically(JoinPath(user, std::string("a\x01") + "b.url"), Shortcut("u1")));
    ASSERT_TRUE(WriteFileAtomically(JoinPath(user, " pad .url"), Shortcut("u2")));
    BookmarkNode read;
    FakeRun run(&read);
    ASSERT_TRUE(ReadFavorites(user, read, run));
    std::vector<std::string> names;
    for (const BookmarkNode* n : Children(read)) {
        names.push_back(n->Name() + "|" + n->IeName());
    }
    EXPECT_EQ(Sorted(names),
              (std::vector<std::string>{"_|_", "a b|a b", "c|c", "pad|pad", "tab bed|tab bed"}));

    ExpectAFreshCopyReadsBackTheSame(read, temp / "written");
}

TEST(FavoritesFolderTest, EntriesApartOnlyByLetterCaseReadAsTheWriterNumbersThem) {
    // A case-sensitive disk holds names Windows takes for one: shortcuts "Start.url" and
    // "sTart.url", and two Links folders read into the one toolbar, where a folder
    // "Site.url" meets the shortcut "Site". Read under the names they are written under, they
    // come back as themselves, from a fresh folder and from their own.
    TempFolder temp;
    const std::string user = temp / "user";
    // "Links" and "LiNks" both read into the top-level toolbar, and the folder "Site.url" inside
    // "LiNks" meets the shortcut "Links/Site.url".
    for (const char* folder : {"Links", "LiNks/Site.url"}) {
        ASSERT_TRUE(CreateFolderTree(JoinPath(user, folder))) << folder;
    }
    ASSERT_TRUE(WriteFileAtomically(JoinPath(user, "Links/Site.url"), Shortcut("site")));
    ASSERT_TRUE(WriteFileAtomically(JoinPath(user, "Start.url"), Shortcut("one")));
    ASSERT_TRUE(WriteFileAtomically(JoinPath(user, "sTart.url"), Shortcut("two")));
    // Same address as "Start.url" with only the extension's letters differing; the expected names
    // show no node for it.
    ASSERT_TRUE(WriteFileAtomically(JoinPath(user, "Start.URL"), Shortcut("one")));  // a twin
    BookmarkNode read;
    FakeRun run(&read);
    ASSERT_TRUE(ReadFavorites(user, read, run));
    std::vector<std::string> names;
    for (const BookmarkNode* n : Children(read)) {
        names.push_back(n->Name() + "|" + n->Url());
        for (const BookmarkNode* inner : Children(*n)) {
            names.push_back(n->Name() + "/" + inner->Name() + "|" + inner->Url());
        }
    }
    // The first of the names that meet keeps it: in byte order, what Links holds first.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Links/Site.url 1|", "Links/Site|site",
                                                       "Links|", "Start|one", "sTart 1|two"}))
        << Describe(read);

    ExpectAFreshCopyReadsBackTheSame(read, temp / "written");

    // Writing back into the user's own mixed-case folder twice, and reading it afresh each time,
    // must give the same tree both times, so repeated runs over that folder do not drift.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(WriteFavorites(user, read, run));
        BookmarkNode again;
        FakeRun againRun(&again);
        ASSERT_TRUE(ReadFavorites(user, again, againRun));
        EXPECT_EQ(Flatten(again), Flatten(read)) << "pass " << pass;
    }
}

// The sample's hidden entries are not copied. The visible ones must read as listed, stay untouched
// byte for byte and file for file when written back in place, and round trip through a fresh
// folder.
TEST(FavoritesFolderTest, SampleFolderRoundTrips) {
    TempFolder temp;
    const std::string sample = std::string(CORVONEST_TEST_DATA) + "/favorites/sample";
    const std::string copy = temp / "copy";
    CopyFolderTree(sample, copy);
    std::vector<std::string> visible = Snapshot(sample);
    // Only top-level hidden entries are dropped here, because a nested relative path begins with
    // its parent folder's name.
    std::erase_if(visible, [](const std::string& entry) { return entry.starts_with("."); });
    ASSERT_EQ(Snapshot(copy), visible);

    BookmarkNode root;
    FakeRun run(&root);
    ASSERT_TRUE(ReadFavorites(copy, root, run));
    const std::string notice =
        "JavaScript: alert('RSS feeds are not supported in Internet Explorer');";
    EXPECT_EQ(Flatten(root),
              Sorted({"/Empty 4 url= ie=Empty fixed fav",
                      "/News 4 url=http://news.example/ ie=News fixed fav",
                      "/Tom &amp; Jerry 4 url=http://cartoons.example/tom?a=1&b=2 ie=Tom & Jerry "
                      "fixed fav",
                      "/Links 3 url= ie=Links fixed fav",
                      "/Links/Toolbar Site 4 url=http://bar.example/ ie=Toolbar Site fixed fav",
                      "/Tech 5 url= ie=Tech fixed fav",
                      "/Tech/Blog 4 url=http://blog.example/ ie=Blog fixed fav",
                      "/Tech/links 5 url= ie=links fixed fav",
                      "/Tech/links/Deep 4 url=http://deep.example/ ie=Deep fixed fav",
                      "/Release 1.2 5 url= ie=Release 1.2 fixed fav",
                      "/Release 1.2/Notes 4 url=http://release.example/1.2 ie=Notes fixed fav",
                      "/Planet 6 url=" + notice + " ie=Planet fixed fav",
                      "/Start 4 url=file://$HOME/start.html ie=Start fixed fav",
                      "/Profile 4 url=%USERPROFILE%/x ie=Profile fixed fav"}));

    // Written back in place, nothing changes: not a byte, not a file.
    const std::string news = copy + "/News.url";
    const ino_t newsInode = Inode(news);
    ASSERT_TRUE(WriteFavorites(copy, root, run));
    EXPECT_EQ(Snapshot(copy), visible);
    // The same inode proves News.url was not replaced with identical content.
    EXPECT_EQ(Inode(news), newsInode);

    ExpectAFreshCopyReadsBackTheSame(root, temp / "target");
}

// Shortcuts in several text forms on disk must read to the same addresses and, when written back
// unchanged, stay as they are. New addresses must be written in each file's own form, keeping its
// sections, keys and name.
TEST(FavoritesFolderTest, ShortcutsInOtherEncodingsAreReadAndRewrittenInTheirOwnForm) {
    TempFolder temp;
    const std::string folder = temp / "Favorites";
    ASSERT_TRUE(CopyFolderTree(std::string(CORVONEST_TEST_DATA) + "/favorites/encodings", folder));
    const std::vector<std::string> before = Snapshot(folder);
    const std::string cafe = "\xd0\x9a\xd0\xbe\xd1\x84\xd0\xb5\xd0\xb9\xd0\xbd\xd1\x8f";  // Кофейня

    BookmarkNode root;
    FakeRun run(&root);
    ASSERT_TRUE(ReadFavorites(folder, root, run));
    // The Russian address stands in the file in cp1251 too; only its UTF-7 form is usable.
    EXPECT_EQ(Flatten(root),
              Sorted({"/Marked 4 url=http://marked.example/ ie=Marked fixed fav",
                      "/Unicode 4 url=http://unicode.example/espa\xc3\xb1"
                      "a ie=Unicode fixed fav",
                      "/Upper 4 url=http://upper.example/ ie=Upper fixed fav",
                      "/" + cafe + " 4 url=http://ru.example/" + cafe +
                          "?q=\xd1\x87\xd0\xb0\xd0\xb9&x=1 ie=" + cafe + " fixed fav"}));

    // Written back unchanged, not a byte moves, and "Upper.URL" gets no twin "Upper.url".
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);
    ASSERT_TRUE(WriteFavorites(folder, root, run));
    // A byte-identical snapshot also shows that no twin file was written next to "Upper.URL".
    EXPECT_EQ(Snapshot(folder), before);

    // New addresses go into the files themselves, each in its own form.
    for (BookmarkNode* link = root.FirstChild(); link != nullptr; link = link->NextSibling()) {
        // Every link gets the same suffix, including bytes beyond ASCII, so each file form has to
        // encode them.
        link->SetUrl(link->Url() + "new/\xc3\xa9");
    }
    ASSERT_TRUE(WriteFavorites(folder, root, run));
    // Still four files: each new address went into its existing file rather than a newly named
    // one.
    EXPECT_EQ(ListFolder(folder, "*").size(), 4u);
    std::string upper, unicode, marked, russian;
    ASSERT_TRUE(ReadWholeFile(folder + "/Upper.URL", upper));
    EXPECT_EQ(upper, Shortcut("http://upper.example/new/\xc3\xa9"));
    ASSERT_TRUE(ReadWholeFile(folder + "/Unicode.url", unicode));
    // The expected bytes keep the file's leading two-byte mark, its UTF-16 form and its IconIndex
    // line, with only the URL value changed.
    EXPECT_EQ(unicode, "\xff\xfe" + Utf16ToBytes(Utf8ToUtf16("[InternetShortcut]\r\nURL=http://"
                                                             "unicode.example/espa\xc3\xb1"
                                                             "anew/\xc3\xa9\r\nIconIndex=0\r\n"),
                                                 false));
    ASSERT_TRUE(ReadWholeFile(folder + "/Marked.url", marked));
    // The file keeps its leading mark, and the rest is the standard layout.
    EXPECT_EQ(marked, "\xef\xbb\xbf" + Shortcut("http://marked.example/new/\xc3\xa9"));
    ASSERT_TRUE(ReadWholeFile(folder + "/" + cafe + ".url", russian));
    const std::string russianUrl =
        "http://ru.example/" + cafe + "?q=\xd1\x87\xd0\xb0\xd0\xb9&x=1new/\xc3\xa9";
    // The file keeps its leading section, its extra keys and its second section, whose URL holds
    // the EncodeUtf7 form of the same address.
    EXPECT_EQ(
        russian,
        "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n[InternetShortcut]\r\nURL=" +
            russianUrl + "\r\nIDList=\r\n[InternetShortcut.W]\r\nURL=" + EncodeUtf7(russianUrl) +
            "\r\n");

    BookmarkNode again;
    FakeRun againRun(&again);
    ASSERT_TRUE(ReadFavorites(folder, again, againRun));
    // Pruning `again` as `root` was pruned makes the node kinds comparable.
    PruneMissing(again, 0, names, addresses);
    EXPECT_EQ(Flatten(again), Flatten(root));
}

// A missing link read from "Gone.URL" must delete that very file despite its upper-case extension.
// Of the two Kept files, the expectation shows both are left in place.
TEST(FavoritesFolderTest, AShortcutInOtherLettersIsDeletedAsItself) {
    TempFolder temp;
    temp.Write("Gone.URL", Shortcut("http://gone/"));
    temp.Write("Kept.Url", Shortcut("http://kept/"));
    temp.Write("Kept.url", Shortcut("http://kept/"));
    BookmarkNode root;
    FakeRun run(&root);
    ASSERT_TRUE(ReadFavorites(temp.Path(), root, run));
    // Looks up the node for the address through the tree's URL index.
    BookmarkNode* gone = root.FirstIndexed(BookmarkNode::IndexKey::Url, "http://gone/");
    ASSERT_NE(gone, nullptr) << Describe(root);
    // Marking it as a Link from an earlier run and unseen makes it a candidate for deletion when
    // deleteMissing is set.
    gone->SetKind(NodeKind::Link);  // known from an earlier run, and not seen in this one
    gone->seenCount = 0;
    run.deleteMissing = true;
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    // The file whose extension is written as the writer writes it is the one it keeps up.
    EXPECT_EQ(Snapshot(temp.Path()), Sorted({"Kept.Url=" + Shortcut("http://kept/"),
                                             "Kept.url=" + Shortcut("http://kept/")}));
}

// Titles from Netscape files in other encodings, together with the Favorites encodings folder,
// must become file names as the titles read. The tree must then survive Netscape output and input
// again with nothing changing.
TEST(FavoritesFolderTest, TextComesThroughARoundTripAsTheUserWroteIt) {
    auto fixture = [](const std::string& name) {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(std::string(CORVONEST_TEST_DATA) + "/netscape/" + name, text));
        return text;
    };
    TempFolder temp;
    BookmarkNode root;
    FakeRun run(&root);
    // Three Netscape files and a Favorites folder read into one tree, so the written folder mixes
    // all their titles.
    ASSERT_TRUE(ReadNetscape(fixture("windows1252.html"), root, run));
    ASSERT_TRUE(ReadNetscape(fixture("shift_jis.html"), root, run));
    ASSERT_TRUE(ReadNetscape(fixture("dates_in_other_units.html"), root, run));
    ASSERT_TRUE(
        ReadFavorites(std::string(CORVONEST_TEST_DATA) + "/favorites/encodings", root, run));
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);

    // Into a Favorites folder: file names read as the titles do.
    const std::string favorites = temp / "Favorites";
    ASSERT_TRUE(CreateFolder(favorites));
    ASSERT_TRUE(WriteFavorites(favorites, root, run));
    for (const char* file :
         {"Caf\xc3\xa9s & Bars/Caf\xc3\xa9 \xe2\x80\x9c"
          "Central\xe2\x80\x9d \xe2\x80\x93 Wien.url",
          "Caf\xc3\xa9s & Bars/Joe's Diner.url", "Caf\xc3\xa9s & Bars/Odd \xc2\x81 byte.url",
          "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xe6\x9d\xb1\xe4\xba\xac\xe2\x91\xa0\xe3\x83\x8b"
          "\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9.url",
          "Microseconds.url"}) {
        // IsRealFile per path checks that each title became exactly this file name, including its
        // folder.
        EXPECT_TRUE(IsRealFile(favorites + "/" + file)) << file;
    }
    EXPECT_EQ(ReadShortcutUrl(favorites + "/Caf\xc3\xa9s & Bars/Caf\xc3\xa9 \xe2\x80\x9c"
                                          "Central\xe2\x80\x9d \xe2\x80\x93 Wien.url"),
              "http://caf\xc3\xa9.example/men\xc3\xbc?q=cr\xc3\xa8me");

    // Into a Netscape file and back, with what the folder gives, nothing changes any more.
    const std::string netscape = FormatNetscape(root);
    BookmarkNode again;
    FakeRun againRun(&again);
    ASSERT_TRUE(ReadNetscape(netscape, again, againRun));
    ASSERT_TRUE(ReadFavorites(favorites, again, againRun));
    PruneMissing(again, 0, names, addresses);
    // Comparing the whole Netscape text shows that reading the written folder into the re-read
    // tree changes nothing in it.
    EXPECT_EQ(FormatNetscape(again), netscape);
    // The apostrophe in the title is expected as a numeric character reference in the Netscape
    // output.
    EXPECT_NE(netscape.find(">Joe&#39;s Diner</A>"), std::string::npos) << netscape;
    EXPECT_NE(netscape.find("HREF=\"http://microseconds.example/\" ADD_DATE=\"1700000000\""),
              std::string::npos);
}

// Each case checks both the bytes left on disk and that ReadShortcutUrl returns the value given. A
// missing key is appended at the end of its section, a missing section at the end of the file, and
// a value with blanks at its ends or matching quotes around it is wrapped in one pair of double
// quotes.
TEST(FavoritesFolderTest, WriteShortcutUrlCreatesOrEditsOneValue) {
    struct Case {
        const char* what;
        // A null `before` means the file does not exist yet, so the writer must create it.
        const char* before;  // nullptr: no file yet
        std::string url;
        std::string after;
    } const kCases[] = {
        {"a new file", nullptr, "http://a/", "[InternetShortcut]\r\nURL=http://a/\r\n"},
        {"other sections and keys stay",
         "[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL=old\r\nIconIndex=1\r\n[Other]\r\nk="
         "v\r\n",
         "new",
         "[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL=new\r\nIconIndex=1\r\n[Other]\r\nk="
         "v\r\n"},
        {"a section without the key", "[InternetShortcut]\r\nIconIndex=1\r\n", "u",
         "[InternetShortcut]\r\nIconIndex=1\r\nURL=u\r\n"},
        {"a file without the section", "[Other]\r\nk=v\r\n", "u",
         "[Other]\r\nk=v\r\n[InternetShortcut]\r\nURL=u\r\n"},
        {"environment variables as written", nullptr, "%PATH%;$HOME", Shortcut("%PATH%;$HOME")},
        {"the same value leaves the file as it is", "[InternetShortcut]\nURL=same\n", "same",
         "[InternetShortcut]\nURL=same\n"},
        {"blanks at the ends are quoted", nullptr, " a b ", Shortcut("\" a b \"")},
        {"quotes around it are quoted", nullptr, "\"q\"", Shortcut("\"\"q\"\"")},
        {"single quotes around it as well", nullptr, "'q'", Shortcut("\"'q'\"")},
        {"a quote at one end only is not", nullptr, "\"q", Shortcut("\"q")},
        {"a long address is written and read whole", nullptr, std::string(3000, 'u'),
         Shortcut(std::string(3000, 'u'))},
    };
    // A fresh folder per case keeps one case's file from being edited by the next.
    for (const Case& c : kCases) {
        TempFolder temp;
        const std::string file = temp / "S.url";
        if (c.before != nullptr) {
            temp.Write("S.url", c.before);
        }
        EXPECT_TRUE(WriteShortcutUrl(file, c.url)) << c.what;
        EXPECT_EQ(temp.Read("S.url"), c.after) << c.what;
        // Reading back must return the exact value even when it was quoted on disk, so the reader
        // removes exactly the pair of quotes the writer added.
        EXPECT_EQ(ReadShortcutUrl(file), c.url) << c.what;
    }
}

// The shortcut is read-only and uses LF line endings. An equal address must leave it untouched:
// same inode, same mode, same bytes.
TEST(FavoritesFolderTest, UnchangedShortcutsAreNotRewritten) {
    TempFolder temp;
    const std::string file = temp.Write("News.url", "[InternetShortcut]\nURL=http://news/\n");
    ASSERT_EQ(chmod(file.c_str(), 0400), 0);
    const ino_t before = Inode(file);
    BookmarkNode root;
    BookmarkNode* news = Add(root, NodeKind::Link, "News", "http://news/");
    FakeRun run(&root);

    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    EXPECT_EQ(Inode(file), before);
    EXPECT_EQ(Mode(file), 0400u);

    // Differs from the stored address only in letter case, and the expectations show the file is
    // rewritten, so addresses are compared with letter case.
    news->SetUrl("http://NEWS/");
    ASSERT_TRUE(WriteFavorites(temp.Path(), root, run));
    // A new inode means a new file took the old name.
    EXPECT_NE(Inode(file), before);  // replaced, not written over
    EXPECT_EQ(temp.Read("News.url"), Shortcut("http://NEWS/"));
    // The read-only 0400 plus the owner's write bit gives 0600, rather than a mode derived from
    // the umask.
    EXPECT_EQ(Mode(file), 0600u);  // its own mode, writable by its owner
}

// New files get 0666 and new folders 0777, masked by the umask: 022 gives 0644 and 0755, 077 gives
// 0600 and 0700, and 002 gives 0664 and 0775.
TEST(FavoritesFolderTest, NewFilesAndFoldersFollowTheUmask) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        ScopedUmask scoped(mask);
        TempFolder temp;
        const std::string folder = temp / "Favorites";
        ASSERT_TRUE(CreateFolder(folder));
        BookmarkNode root;
        Add(root, NodeKind::NewLink, "News", "a");
        Add(*Add(root, NodeKind::NewFolder, "Tech"), NodeKind::NewLink, "Blog", "b");
        FakeRun run(&root);
        ASSERT_TRUE(WriteFavorites(folder, root, run));
        EXPECT_EQ(Mode(folder + "/News.url"), 0666 & ~mask) << mask;
        EXPECT_EQ(Mode(folder + "/Tech"), 0777 & ~mask) << mask;

        // The copy must also create the missing parent "backup" with the umask's folder mode.
        CopyFolderTree(folder, temp / "backup/copy");
        EXPECT_EQ(Mode(temp / "backup"), 0777 & ~mask) << mask;
        EXPECT_EQ(Mode(temp / "backup/copy/Tech"), 0777 & ~mask) << mask;
        EXPECT_EQ(Mode(temp / "backup/copy/Tech/Blog.url"), 0666 & ~mask) << mask;
    }
}

// Runs `body` in a child process without the powers of root, so that file permissions hold.
// The child's exit status; 125 when the powers could not be dropped.
int RunUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(125);
        }
        // _exit ends the child without running exit handlers or gtest teardown meant for the
        // parent process.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder is made read-only for an unprivileged writer, so new files cannot be created in it
// and News.url cannot be replaced. The write must report failure and leave the old shortcut
// exactly as it was, with no file for "Added".
TEST(FavoritesFolderTest, UnwritableFolderLeavesTheOldShortcutIntact) {
    TempFolder temp;
    const std::string folder = temp / "Favorites";
    const std::string file = temp.Write("Favorites/News.url", Shortcut("old"));
    // Mode 0755 on the temp root lets the unprivileged child reach the folder, and 0644 lets it
    // read the file.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const int status = RunUnprivileged([&] {
        // If the file cannot be read as the lowered user, nothing about the writer can be learned,
        // so the child reports 124.
        if (ReadShortcutUrl(file) != "old") {
            return 124;  // the temporary folder is out of reach: nothing to learn
        }
        BookmarkNode root;
        Add(root, NodeKind::NewLink, "News", "new");
        Add(root, NodeKind::NewLink, "Added", "a");
        FakeRun run(&root);
        return WriteFavorites(folder, root, run) ? 0 : 1;
    });
    // Either the file was out of reach or the ids could not be dropped, so the test has nothing to
    // check.
    if (status == 124 || status == 125) {
        GTEST_SKIP() << "no way to write without permission here";
    }
    EXPECT_EQ(status, 1) << "the writer says that it could not write";
    EXPECT_EQ(Snapshot(folder), std::vector<std::string>{"News.url=" + Shortcut("old")});
}

// The path is HOME plus "Favorites", created on the first call with mode 0777 minus the 022 umask,
// which is 0755. A second call must return the same path and leave what the folder holds.
TEST(FavoritesFolderTest, FavoritesFolderLivesInHomeAndIsCreatedOnce) {
    TempFolder home;
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path());
    ScopedUmask scopedMask(022);
    const std::string favorites = home / "Favorites";
    EXPECT_EQ(FavoritesFolderPath(), favorites);
    EXPECT_TRUE(IsRealFolder(favorites));
    EXPECT_EQ(Mode(favorites), 0755u);

    home.Write("Favorites/News.url", Shortcut("a"));
    EXPECT_EQ(FavoritesFolderPath(), favorites);
    EXPECT_EQ(home.Read("Favorites/News.url"), Shortcut("a"));
}

// Only the exact, upper-case placeholder resolves. Any other letter case, any text before or after
// it, a doubled placeholder and the empty string all come back unchanged.
TEST(FavoritesFolderTest, OnlyTheWholePlaceholderStandsForTheFavoritesFolder) {
    TempFolder home;
    ScopedEnvironment environment;
    environment.Set("HOME", home.Path());
    const struct {
        const char* bookPath;
        std::string resolved;
    } kCases[] = {
        {"$FAVORITES$", home / "Favorites"},
        {"$favorites$", "$favorites$"},
        {"$FAVORITES$/Links", "$FAVORITES$/Links"},
        {"/data/$FAVORITES$", "/data/$FAVORITES$"},
        {"$FAVORITES$$FAVORITES$", "$FAVORITES$$FAVORITES$"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ResolveFavoritesPlaceholder(c.bookPath), c.resolved) << c.bookPath;
    }
}

// The listing is not recursive and skips hidden entries. "*.*" also matches names without a dot,
// "*.url" matches ".URL" regardless of letter case, results are full paths, and a missing folder
// gives an empty list.
TEST(FavoritesFolderTest, ListFolder) {
    TempFolder temp;
    temp.Write("News.url", "");
    temp.Write("A.URL", "");
    temp.Write("readme", "");
    temp.Write("Tech/Blog.url", "");
    temp.Write(".hidden", "");
    auto list = [&](const std::string& folder, const std::string& pattern) {
        std::vector<std::string> paths = ListFolder(folder, pattern);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    EXPECT_EQ(list(temp.Path(), "*.*"),
              Sorted({temp / "News.url", temp / "A.URL", temp / "readme", temp / "Tech"}));
    EXPECT_EQ(list(temp.Path(), "*.url"), Sorted({temp / "News.url", temp / "A.URL"}));
    EXPECT_TRUE(list(temp / "missing", "*.*").empty());
}

// The copy creates missing parents, copies bytes exactly and leaves out hidden entries. It refuses
// a destination that already exists and leaves it untouched. A missing source gives a new empty
// folder, and a file standing where a parent folder should be makes the copy fail.
TEST(FavoritesFolderTest, CopyFolderTreeCopiesWhatIsVisibleIntoANewFolderOnly) {
    TempFolder temp;
    const std::string binary("\x00\xff\r\n", 4);
    temp.Write("source/News.url", Shortcut("a"));
    temp.Write("source/Release 1.2/Notes.url", Shortcut("n"));
    temp.Write("source/Release 1.2/deep/data.bin", binary);
    temp.Write("source/.hidden", "h");

    EXPECT_TRUE(CopyFolderTree(temp / "source", temp / "backup/2024/Favorites"));
    EXPECT_EQ(Snapshot(temp / "backup/2024/Favorites"),
              Sorted({"News.url=" + Shortcut("a"), "Release 1.2/",
                      "Release 1.2/Notes.url=" + Shortcut("n"), "Release 1.2/deep/",
                      "Release 1.2/deep/data.bin=" + binary}));

    temp.Write("existing/keep.txt", "k");
    EXPECT_FALSE(CopyFolderTree(temp / "source", temp / "existing"));
    EXPECT_EQ(Snapshot(temp / "existing"), std::vector<std::string>{"keep.txt=k"});

    EXPECT_TRUE(CopyFolderTree(temp / "missing", temp / "empty copy"));
    EXPECT_TRUE(IsRealFolder(temp / "empty copy"));
    temp.Write("in the way", "a file");
    EXPECT_FALSE(CopyFolderTree(temp / "source", temp / "in the way/copy"));
}

// A missing folder counts as purged. With false, only files at the top are removed and subfolders
// stay whole; with true, the subfolders go too. In both cases the hidden file stays.
TEST(FavoritesFolderTest, PurgeFolder) {
    TempFolder temp;
    EXPECT_TRUE(PurgeFolder(temp / "missing", true));

    auto fill = [&] {
        temp.Write("f/News.url", "n");
        temp.Write("f/Tech/Blog.url", "b");
        temp.Write("f/Tech/Deeper/x", "x");
        temp.Write("f/.hidden", "h");
    };
    fill();
    EXPECT_TRUE(PurgeFolder(temp / "f", false));
    EXPECT_EQ(Snapshot(temp / "f"),
              Sorted({".hidden=h", "Tech/", "Tech/Blog.url=b", "Tech/Deeper/", "Tech/Deeper/x=x"}));

    fill();
    EXPECT_TRUE(PurgeFolder(temp / "f", true));
    EXPECT_EQ(Snapshot(temp / "f"), std::vector<std::string>{".hidden=h"});
}

// A Favorites folder holding symbolic links to a folder and to a shortcut outside it.
class FavoritesSymlinkTest : public ::testing::Test {
protected:
    // "Away" links to the outside folder and "Evil.url" links to a file there holding an extra
    // section, so a reader or writer that followed either link would touch files outside
    // Favorites.
    void SetUp() override {
        temp.Write("outside/secret.url", "[Secret]\r\npassword=x\r\n" + Shortcut("secret"));
        temp.Write("outside/Planted.url", Shortcut("old"));
        temp.Write("Favorites/Own.url", Shortcut("own"));
        fs::create_directory_symlink(temp / "outside", temp / "Favorites/Away");
        fs::create_symlink(temp / "outside/secret.url", temp / "Favorites/Evil.url");
        // Taken after the links are made, so each test can show that nothing outside changed.
        outsideBefore = Snapshot(temp / "outside");
    }

    std::string Favorites() const { return temp / "Favorites"; }

    TempFolder temp;
    std::vector<std::string> outsideBefore;
};

// Only the real shortcut is read: neither link becomes a node, and nothing behind them is read.
TEST_F(FavoritesSymlinkTest, ReaderSkipsThem) {
    BookmarkNode root;
    FakeRun run(&root);
    ASSERT_TRUE(ReadFavorites(Favorites(), root, run));
    EXPECT_EQ(Flatten(root), std::vector<std::string>{"/Own 4 url=own ie=Own fixed fav"});
}

// Away is kept, holds two new links to write and one missing link that deleteMissing would delete,
// so following it would create or delete files outside. The write must report failure for Away,
// and Evil.url must become a real file of its own instead of being written through.
TEST_F(FavoritesSymlinkTest, WriterNeitherEntersNorWritesThroughThem) {
    BookmarkNode root;
    BookmarkNode* away = Add(root, NodeKind::Folder, "Away");
    away->seenCount = 2;
    Add(*away, NodeKind::NewLink, "Planted", "new");
    Add(*away, NodeKind::NewLink, "Dropped", "d");
    // Seen once with two sources while deleteMissing is set: this is the case in which the writer
    // would delete the link's file.
    Add(*away, NodeKind::Link, "secret", "secret")->seenCount = 1;  // missing: would be deleted
    Add(root, NodeKind::NewLink, "Evil", "evil");
    FakeRun run(&root);
    run.deleteMissing = true;
    run.sources = 2;

    EXPECT_FALSE(WriteFavorites(Favorites(), root, run)) << "Away could not be written";
    EXPECT_EQ(Snapshot(temp / "outside"), outsideBefore);
    EXPECT_TRUE(fs::is_symlink(Favorites() + "/Away"));
    EXPECT_TRUE(IsRealFile(Favorites() + "/Evil.url"));
    EXPECT_EQ(temp.Read("Favorites/Evil.url"), Shortcut("evil"));
}

// Neither link is copied, not even as a link, so the copy holds only the real shortcut.
TEST_F(FavoritesSymlinkTest, CopySkipsThem) {
    CopyFolderTree(Favorites(), temp / "copy");
    EXPECT_EQ(Snapshot(temp / "copy"), std::vector<std::string>{"Own.url=" + Shortcut("own")});
}

// The links themselves are removed while their targets stay, and with true the whole folder ends
// up empty.
TEST_F(FavoritesSymlinkTest, PurgeRemovesTheLinksThemselves) {
    EXPECT_TRUE(PurgeFolder(Favorites(), true));
    EXPECT_TRUE(Snapshot(Favorites()).empty());
    EXPECT_EQ(Snapshot(temp / "outside"), outsideBefore);
}

}  // namespace
