// Tests of the places.sqlite reader and writer on databases with Firefox's own schema and data.
#include "bookmarks/places_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/netscape_file.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/child_process.h"
#include "support/places_fixture.h"
#include "support/temp_folder.h"

using testing_trees::Add;
using testing_trees::Children;
using testing_trees::Describe;
using testing_trees::FakeRun;
using testing_trees::SameTree;
namespace fixture = places_fixture;

namespace {

// Reads a whole test-data file under CORVONEST_TEST_DATA/places as raw bytes; a file that cannot
// be opened gives an empty string, because the iterator range over a failed stream is empty.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(CORVONEST_TEST_DATA) + "/places/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Raw bytes of any path, used where a refused operation must leave the file untouched byte for
// byte, which is stricter than comparing rows with Dump.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything a database holds, as text: what must not change when a write is refused.
std::string Dump(const std::string& path) {
    // Only these seven tables are compared, so a change made elsewhere in the database would not
    // show up here.
    std::string all;
    for (const char* table : {"moz_bookmarks", "moz_places", "moz_origins", "moz_keywords",
                              "moz_items_annos", "moz_bookmarks_deleted", "moz_historyvisits"}) {
        // ORDER BY 1 sorts each table by its first column, so the text does not depend on the
        // order in which SQLite returns rows.
        all += fixture::Query(path, std::string("SELECT * FROM ") + table + " ORDER BY 1");
    }
    return all;
}

// Sets both dates to one value so that links built by the tests carry fixed, comparable times.
BookmarkNode* AddLink(BookmarkNode& parent, const std::string& name, const std::string& url,
                      int32_t added = 1600000000) {
    BookmarkNode* link = Add(parent, NodeKind::Link, name, url);
    link->addDate = added;
    link->lastModified = added;
    return link;
}

// Walks `index` siblings from the first child; an index past the end gives nullptr, which callers
// pass on unchecked.
BookmarkNode* ChildAt(BookmarkNode& parent, size_t index) {
    BookmarkNode* child = parent.FirstChild();
    for (; child != nullptr && index > 0; --index) {
        child = child->NextSibling();
    }
    return child;
}

// A failed read is reported by EXPECT_TRUE, with the run's problems printed, but is not fatal: the
// caller still gets the root, possibly empty or partly filled.
std::unique_ptr<BookmarkNode> ReadBack(const std::string& path) {
    auto root = std::make_unique<BookmarkNode>();
    FakeRun run(root.get());
    EXPECT_TRUE(ReadPlaces(path, *root, run)) << ::testing::PrintToString(run.problems);
    return root;
}

// Returns the result as well as checking it, so callers can wrap it in ASSERT_TRUE and stop the
// test on failure.
bool Write(const std::string& path, BookmarkNode& root) {
    FakeRun run(&root);
    const bool written = WritePlaces(path, root, run);
    EXPECT_TRUE(written) << ::testing::PrintToString(run.problems);
    return written;
}

// Makes `root` settled, as the Bookset is between runs, so trees compare by content.
void Settle(BookmarkNode& root) {
    // The two name and address lists PruneMissing fills are thrown away; only its effect on the
    // tree matters here.
    std::vector<std::string> names, addresses;
    PruneMissing(root, 0, names, addresses);
}

// Describe() without the Favorites file names, which only AppendChild gives out.
std::string Shape(BookmarkNode& root) {
    // An explicit stack gives an iterative depth-first walk that clears the IE name of every node,
    // root included. This changes the tree in place, so callers lose those names.
    std::vector<BookmarkNode*> walk = {&root};
    while (!walk.empty()) {
        BookmarkNode* node = walk.back();
        walk.pop_back();
        node->SetIeName("");
        for (BookmarkNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            walk.push_back(child);
        }
    }
    return Describe(root);
}

// The rows of a parent, by title, in position order.
std::string Titles(const std::string& path, const std::string& parentGuid) {
    // fixture::Query output has one line per row, with columns joined by '|' (e.g. "Query|1\n"). A
    // null title prints as '-'. The type is 1 for a link, 2 for a folder and 3 for a separator, as
    // the tests below use them.
    return fixture::Query(path,
                          "SELECT ifnull(b.title, '-'), b.type FROM moz_bookmarks b JOIN "
                          "moz_bookmarks p ON p.id = b.parent WHERE p.guid = '" +
                              parentGuid + "' ORDER BY b.position");
}

// The schema only matters to the reversed host: the same port-bearing address gives
// "0808:moc.elpmaxe." at schema 80 but "moc.elpmaxe." at 86, which is why both rows are listed.
TEST(PlacesInternalsTest, PageBookkeepingMatchesWhatFirefoxWrote) {
    // Rows of databases that Firefox ESR 140 (schema 80) and 153 (86) made from imported
    // bookmarks.html files, and the two hashes Firefox's own tests give.
    struct Case {
        int schema;
        const char* url;
        int64_t hash;
        const char* reversedHost;
        const char* prefix;
        const char* host;
    } const kCases[] = {
        {80, "http://example.org/", 125508604170377, "gro.elpmaxe.", "http://", "example.org"},
        {80, "https://www.mozilla.org/", 47358155560141, "gro.allizom.www.", "https://",
         "www.mozilla.org"},
        {80, "javascript:a/b?c#d", 61195175923593, ".", "javascript:", "a"},
        {80, "mailto:a@b.example?subject=x", 110202136668405, ".", "mailto:", "b.example"},
        {80, "place:a?b", 268505002170129, ".", "place:", "a"},
        {80, "data:text/plain,a/b", 166259847957966, ".", "data:", "text"},
        {80, "http://a%40b@c.example/", 125508284211204, "elpmaxe.c.", "http://", "c.example"},
        {80, "http://[::1]:8080/x", 125507721304532, "0808:]1::[.", "http://", "[::1]:8080"},
        {80, "moz-extension://abc/page.html", 227110591883611, "cba.", "moz-extension://", "abc"},
        {80, "news:comp.lang.c", 59304546506131, ".", "news:", "comp.lang.c"},
        {80, "view-source:https://x.example/", 135291799208588, ".", "view-source:", "https:"},
        {80, "http://example.com:8080/Path?a=1&b=2", 125507537809506, "0808:moc.elpmaxe.",
         "http://", "example.com:8080"},
        {86, "http://example.com:8080/Path?a=1&b=2", 125507537809506, "moc.elpmaxe.", "http://",
         "example.com:8080"},
        {86, "file:///home/u/doc.txt", 219666441156928, ".", "file://", ""},
        {86, "https://xn--bcher-kva.example/%C3%BC", 47358357681654, "elpmaxe.avk-rehcb--nx.",
         "https://", "xn--bcher-kva.example"},
        {86, "place:parent=toolbar_____&sort=12", 268506488803137, ".",
         "place:", "parent=toolbar_____&sort=12"},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's URL, since the loop shares
    // one set of expectations.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(places_database_internal::PlacesUrlHash(c.url), c.hash);
        EXPECT_EQ(places_database_internal::PlacesReversedHost(c.url, c.schema), c.reversedHost);
        EXPECT_EQ(places_database_internal::PlacesOriginPrefix(c.url), c.prefix);
        EXPECT_EQ(places_database_internal::PlacesOriginHost(c.url), c.host);
    }
    // Beyond 1500 bytes the address no longer changes the hash; the scheme counts only within
    // the first 50 bytes.
    const std::string longUrl = "http://example.org/" + std::string(2000, 'a');
    // The two addresses differ only after byte 2019, well beyond 1500, so their hashes must be
    // equal.
    EXPECT_EQ(places_database_internal::PlacesUrlHash(longUrl),
              places_database_internal::PlacesUrlHash(longUrl + "tail"));
    // Every scheme-bearing hash above is far above 2^32. With the colon at byte 61, past the
    // 50-byte window, no scheme part reaches the upper bits, so the hash stays below 2^32.
    EXPECT_LT(places_database_internal::PlacesUrlHash(std::string(60, 'x') + ":y"),
              int64_t{1} << 32);
}

TEST(PlacesInternalsTest, GuidsAreTwelveRandomBase64UrlCharacters) {
    std::set<std::string> seen;
    // 200 draws, each checked against the 12-character URL-safe base64 alphabet.
    for (int i = 0; i < 200; ++i) {
        const std::string guid = places_database_internal::NewPlacesGuid();
        EXPECT_TRUE(std::regex_match(guid, std::regex("[A-Za-z0-9_-]{12}"))) << guid;
        seen.insert(guid);
    }
    // A set of size 200 means no two of the 200 guids repeated.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(PlacesInternalsTest, TitlesAndNamesConvert) {
    struct Case {
        const char* name;
        const char* title;
    } const kCases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt; &quot;q&quot;", "<b> \"q\""},
        {"Tom's", "Tom's"},
        {"a &amp;#39; b", "a &#39; b"},
    };
    // Each case is checked in both directions. Names hold HTML-escaped text and titles hold plain
    // text; an apostrophe stays literal both ways.
    for (const Case& c : kCases) {
        // "a &amp;#39; b" shows a single level of decoding: only "&amp;" becomes "&", the
        // following "#39;" stays as text, and encoding it again restores the original name.
        EXPECT_EQ(places_database_internal::PlacesTitleFromName(c.name), c.title);
        EXPECT_EQ(places_database_internal::PlacesNameFromTitle(c.title), c.name);
    }
    // Firefox's export writes an apostrophe as a character reference.
    EXPECT_EQ(places_database_internal::PlacesTitleFromName("Tom&#39;s"), "Tom's");
}

// The cases show that a toolbar folder is held only at top level, feeds of either kind never are,
// and javascript: and place: addresses pass. Empty addresses, addresses with spaces, a scheme
// starting with a digit, a missing host or a newline are refused.
TEST(PlacesCanHoldTest, StoresWhatFirefoxAccepts) {
    struct Case {
        NodeKind kind;
        const char* url;
        bool topLevel;
        bool held;
    } const kCases[] = {
        {NodeKind::Link, "https://example.org/", false, true},
        {NodeKind::NewLink, "javascript:void(0)", false, true},
        {NodeKind::Link, "place:sort=8", false, true},
        {NodeKind::Link, "", false, false},
        {NodeKind::Link, "not an address", false, false},
        {NodeKind::Link, "1http://x/", false, false},
        {NodeKind::Link, "http://", false, false},
        {NodeKind::Link, "http:///path", false, false},
        {NodeKind::Link, "http://x/\ny", false, false},
        {NodeKind::Feed, "http://example.org/", false, false},
        {NodeKind::NewFeed, "http://example.org/", true, false},
        {NodeKind::Folder, "", false, true},
        {NodeKind::ToolbarFolder, "", true, true},
        {NodeKind::ToolbarFolder, "", false, false},
    };
    for (const Case& c : kCases) {
        BookmarkNode node;
        node.SetKind(c.kind);
        node.SetUrl(c.url);
        EXPECT_EQ(PlacesCanHold(node, c.topLevel), c.held)
            << static_cast<int>(c.kind) << " " << c.url;
    }
    // The address is otherwise well formed, so its length of about 70,000 bytes alone makes it
    // refused.
    BookmarkNode huge;
    huge.SetKind(NodeKind::Link);
    huge.SetUrl("http://example.org/" + std::string(70000, 'a'));
    EXPECT_FALSE(PlacesCanHold(huge, false));
}

class PlacesDatabaseTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Initialized from `folder`, which is declared first; swapping the two members would compute
    // this path from an unconstructed TempFolder.
    std::string places = folder / "profile/places.sqlite";

    // Only the profile folder is made here; each test, or the parameterized fixture's SetUp,
    // creates the database file itself.
    void SetUp() override { ASSERT_TRUE(CreateFolderTree(folder / "profile")); }
};

// What Firefox itself exports from a database is the tree the reader gives: both merge into
// one tree without duplicates.
TEST_F(PlacesDatabaseTest, ReadsTheTreeFirefoxExports) {
    // Builds the database the other tests treat as Firefox-made; the read and the export below
    // describe the same bookmarks.
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    auto fromPlaces = ReadBack(places);

    // Firefox writes an apostrophe as "&#39;", the tree holds names as the other sources do.
    std::string exported = ReadData("firefox140_export.html");
    // Replaces every five-byte "&#39;" with a plain apostrophe before parsing, so that the
    // export's names match what the database reader gives.
    for (size_t at; (at = exported.find("&#39;")) != std::string::npos;) {
        exported.replace(at, 5, "'");
    }
    BookmarkNode fromExport;
    FakeRun run(&fromExport);
    // Parsed into its own root so it can be compared with the database tree on its own terms.
    ASSERT_TRUE(ReadNetscape(exported, fromExport, run));
    EXPECT_TRUE(SameTree(fromExport, *fromPlaces));

    // The details the comparison rests on.
    const auto top = Children(*fromPlaces);
    ASSERT_EQ(top.size(), 11u);  // "Example again" is the same link as "Example & Co"
    EXPECT_EQ(top[0]->shortcutUrl, "ex");
    EXPECT_EQ(top[1]->mozillaTags, "POST_DATA=\"q=%s\"");
    // The name keeps "&quot;" escaped, while the apostrophe, already replaced in the export, stays
    // literal; this is the name form TitlesAndNamesConvert checks.
    EXPECT_EQ(top[2]->Name(), "Tom's &quot;Folder&quot;");
    EXPECT_EQ(Children(*top[2])[0]->mozillaTags, "TAGS=\"news,work\"");
    // In this fixture the toolbar and the unfiled folder come back as the last two top-level
    // nodes, after the menu's own items.
    EXPECT_EQ(top[9]->Kind(), NodeKind::ToolbarFolder);
    EXPECT_EQ(top[10]->Name(), "Other Bookmarks");

    // Merging the export into what the database gave adds nothing.
    FakeRun again(fromPlaces.get());
    // Reads the export a second time, this time into the tree from the database, so the merge must
    // match every node rather than add it.
    ASSERT_TRUE(ReadNetscape(exported, *fromPlaces, again));
    // Both trees are settled before comparing, so SameTree looks at content alone.
    Settle(*fromPlaces);
    Settle(fromExport);
    EXPECT_TRUE(SameTree(fromExport, *fromPlaces));
}

TEST_F(PlacesDatabaseTest, WritingBackWhatWasReadChangesNothing) {
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    // The row dump before the round trip. An equal dump afterwards means the writer issued no
    // change at all, not even to dates or sync counters.
    const std::string before = Dump(places);
    auto tree = ReadBack(places);
    Settle(*tree);
    ASSERT_TRUE(Write(places, *tree));
    EXPECT_EQ(Dump(places), before);
    // The fixture's own consistency check must still pass on a database the writer has touched.
    EXPECT_TRUE(fixture::Consistent(places));
}

TEST_F(PlacesDatabaseTest, FirefoxDatabaseStaysConsistentThroughChanges) {
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    EXPECT_TRUE(fixture::Consistent(places)) << "the fixture as Firefox made it";
    auto tree = ReadBack(places);
    Settle(*tree);
    // Top-level child 2 is the "Tom's" folder in this fixture.
    BookmarkNode* folder = ChildAt(*tree, 2);
    // A rename (a folder of another name, to the merge), an added link, a deleted one, and one
    // more bookmark of a page that has one.
    folder->SetName("Renamed");
    AddLink(*folder, "Added", "https://added.example/");
    // Removes the folder's second child, so one row inside the folder must become a deletion.
    folder->RemoveChild(ChildAt(*folder, 1));
    // After this removal the toolbar moves from index 9 to 8, so ChildAt(*tree, 9) below is the
    // "Other Bookmarks" folder.
    tree->RemoveChild(ChildAt(*tree, 4));
    // A second bookmark of a tagged page shows the page's tags.
    AddLink(*ChildAt(*tree, 9), "Upper host again", "http://example.com:8080/Path?a=1&b=2")
        ->mozillaTags = "TAGS=\"news,work\"";
    // One write carries all four changes: the rename, the added link, the two removals and the
    // second bookmark of a tagged page.
    ASSERT_TRUE(Write(places, *tree));
    EXPECT_TRUE(fixture::Consistent(places));
    auto back = ReadBack(places);
    Settle(*back);
    // The edited tree is settled too, so that both sides are compared in the same state.
    Settle(*tree);
    // Keywords, post data and tags come back; the separator the tree never held stayed.
    EXPECT_EQ(Shape(*back), Shape(*tree));
    // Separators never enter the tree, yet two rows of type 3 remain: the writer leaves rows alone
    // that the tree has no node for.
    EXPECT_EQ(fixture::Query(places, "SELECT count(*) FROM moz_bookmarks WHERE type = 3"), "2\n");
}

// Every TEST_P below runs once for each value in fixture::kSchemaVersions.
class PlacesWriterTest : public PlacesDatabaseTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PlacesDatabaseTest::SetUp();
        // Each run starts from an empty database of the schema under test, made after the profile
        // folder exists.
        ASSERT_TRUE(fixture::CreateEmpty(places, GetParam()));
    }
};

TEST_P(PlacesWriterTest, NewItemsGetFirefoxBookkeeping) {
    BookmarkNode tree;
    // The escaped name must be stored as the plain title "News & Views", as checked below.
    BookmarkNode* news = Add(tree, NodeKind::Folder, "News &amp; Views");
    news->addDate = 1600000000;
    BookmarkNode* site = AddLink(*news, "Site", "https://www.Example.org/a", 1600000001);
    site->lastModified = 1600000005;
    // The keyword is stored lowercased, as "ex".
    site->shortcutUrl = "Ex";
    // Only POST_DATA and TAGS survive: the ID attribute is dropped, and on read back the tags come
    // sorted as "A,b" and follow POST_DATA.
    site->mozillaTags = "ID=\"rdf:1\" TAGS=\"b,A\" POST_DATA=\"q=%s\"";
    AddLink(tree, "Query", "place:sort=8");
    // A folder of this name lands in the toolbar_____ root, and "other bookmarks" in the
    // unfiled_____ root; the lowercase spelling still matches, and it reads back as "Other
    // Bookmarks".
    BookmarkNode* toolbar = Add(tree, NodeKind::ToolbarFolder, "Bookmarks Toolbar Folder");
    AddLink(*toolbar, "On the bar", "https://bar.example/");
    BookmarkNode* unfiled = Add(tree, NodeKind::Folder, "other bookmarks");
    AddLink(*unfiled, "Unfiled", "https://unfiled.example/");
    ASSERT_TRUE(Write(places, tree));

    EXPECT_TRUE(fixture::Consistent(places));
    EXPECT_EQ(Titles(places, "menu________"), "News & Views|2\nQuery|1\n");
    EXPECT_EQ(Titles(places, "toolbar_____"), "On the bar|1\n");
    EXPECT_EQ(Titles(places, "unfiled_____"), "Unfiled|1\n");
    // Seconds become microseconds: 1600000001 is stored as 1600000001000000. A new row gets
    // syncStatus 1 and a positive change counter.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT dateAdded, lastModified, syncStatus, syncChangeCounter > 0 "
                             "FROM moz_bookmarks WHERE title = 'Site'"),
              "1600000001000000|1600000005000000|1|1\n");
    // The address keeps its uppercase host. A foreign_count of 4 matches the one bookmark, two tag
    // entries and one keyword that refer to this page.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT hidden, frecency, recalc_frecency, foreign_count FROM "
                             "moz_places WHERE url = 'https://www.Example.org/a'"),
              "0|1|1|4\n");
    // A place: address is written hidden, with frecency 0 and no recalculation pending, unlike an
    // ordinary page.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT hidden, frecency, recalc_frecency FROM moz_places WHERE "
                             "url = 'place:sort=8'"),
              "1|0|0\n");
    EXPECT_EQ(fixture::Query(places, "SELECT keyword, post_data FROM moz_keywords"), "ex|q=%s\n");
    // Tag folders sit under the tags________ root, one per tag, with their case kept.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT t.title FROM moz_bookmarks e JOIN moz_bookmarks t ON "
                             "t.id = e.parent JOIN moz_bookmarks r ON r.id = t.parent WHERE "
                             "r.guid = 'tags________' ORDER BY t.title"),
              "A\nb\n");
    // New items leave no tombstones.
    EXPECT_EQ(fixture::Query(places, "SELECT count(*) FROM moz_bookmarks_deleted"), "0\n");

    auto back = ReadBack(places);
    const auto top = Children(*back);
    // The four top-level nodes come back in the order written, the two special folders among them.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(Children(*top[0])[0]->mozillaTags, "POST_DATA=\"q=%s\" TAGS=\"A,b\"");
    EXPECT_EQ(top[2]->Kind(), NodeKind::ToolbarFolder);
    EXPECT_EQ(top[3]->Name(), "Other Bookmarks");
}

TEST_P(PlacesWriterTest, ChangesTouchOnlyWhatDiffers) {
    BookmarkNode tree;
    BookmarkNode* work = Add(tree, NodeKind::Folder, "Work");
    AddLink(*work, "One", "https://one.example/");
    AddLink(*work, "Two", "https://two.example/");
    AddLink(*work, "Three", "https://three.example/")->shortcutUrl = "three";
    AddLink(*Add(tree, NodeKind::Folder, "Play"), "Four", "https://four.example/");
    AddLink(*Add(tree, NodeKind::Folder, "Calm"), "Quiet", "https://quiet.example/");
    ASSERT_TRUE(Write(places, tree));
    // Sync has seen everything; a separator sits after "One".
    ASSERT_TRUE(fixture::Execute(
        places,
        "UPDATE moz_bookmarks SET syncStatus = 2, syncChangeCounter = 0;"
        "UPDATE moz_bookmarks SET position = position + 1 WHERE parent = "
        "(SELECT id FROM moz_bookmarks WHERE title = 'Work') AND position > 0;"
        "INSERT INTO moz_bookmarks (type, parent, position, dateAdded, lastModified, guid) "
        "SELECT 3, id, 1, 1, 1, 'separator___' FROM moz_bookmarks WHERE title = 'Work';"));
    // Snapshot of every link's guid before the changes, so that row identity can be checked after
    // the second write.
    const std::string guids = fixture::Query(
        places, "SELECT title, guid FROM moz_bookmarks WHERE type = 1 ORDER BY title");

    // "One" goes, "Two" moves to Play, "Three" loses its keyword, "Four" is renamed and a link
    // arrives before it; "Calm" stays as it was.
    BookmarkNode changed;
    AddLink(*Add(changed, NodeKind::Folder, "Work"), "Three", "https://three.example/");
    BookmarkNode* playAfter = Add(changed, NodeKind::Folder, "Play");
    AddLink(*playAfter, "Fresh", "https://fresh.example/");
    AddLink(*playAfter, "Four renamed", "https://four.example/");
    AddLink(*playAfter, "Two", "https://two.example/");
    AddLink(*Add(changed, NodeKind::Folder, "Calm"), "Quiet", "https://quiet.example/");
    // The second write has to turn the first tree into this one by updating, moving, inserting and
    // deleting rows.
    ASSERT_TRUE(Write(places, changed));

    EXPECT_TRUE(fixture::Consistent(places));
    // All three folders are still type 2 rows, in their original order.
    EXPECT_EQ(Titles(places, "menu________"), "Work|2\nPlay|2\nCalm|2\n");
    // The separator inserted by hand keeps its place ahead of "Three" after "One" leaves.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT ifnull(b.title, '-') FROM moz_bookmarks b JOIN moz_bookmarks "
                             "p ON p.id = b.parent WHERE p.title = 'Work' ORDER BY b.position"),
              "-\nThree\n");
    EXPECT_EQ(fixture::Query(places,
                             "SELECT b.title FROM moz_bookmarks b JOIN moz_bookmarks p ON "
                             "p.id = b.parent WHERE p.title = 'Play' ORDER BY b.position"),
              "Fresh\nFour renamed\nTwo\n");
    // The moved link and the renamed one are the same rows; only "One" left a tombstone.
    const std::string after = fixture::Query(
        places, "SELECT title, guid FROM moz_bookmarks WHERE type = 1 ORDER BY title");
    // Finds "title|" in the query text and takes the 12 guid characters after it, or "" when the
    // title is absent. "Four|" cannot match "Four renamed|".
    auto guidOf = [](const std::string& rows, const std::string& title) {
        const size_t at = rows.find(title + "|");
        return at == std::string::npos ? "" : rows.substr(at + title.size() + 1, 12);
    };
    // Equal guids mean the row was moved or renamed in place, not deleted and inserted again.
    EXPECT_EQ(guidOf(after, "Two"), guidOf(guids, "Two"));
    EXPECT_EQ(guidOf(after, "Four renamed"), guidOf(guids, "Four"));
    EXPECT_EQ(fixture::Query(places, "SELECT guid FROM moz_bookmarks_deleted"),
              guidOf(guids, "One") + "\n");
    // Dropping "Three"'s keyword removes the only keyword row.
    EXPECT_EQ(fixture::Query(places, "SELECT count(*) FROM moz_keywords"), "0\n");
    // Counters: the moved item, both parents, the renamed item; untouched ones stay at 0.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT title, syncChangeCounter > 0 FROM moz_bookmarks WHERE "
                             "type != 3 AND parent != 1 AND parent != 0 ORDER BY title"),
              "Calm|0\nFour renamed|1\nFresh|1\nPlay|1\nQuiet|0\nThree|1\nTwo|1\nWork|1\n");
    // The new link gets syncStatus 1, while the untouched rows keep the 2 set by hand, so the
    // writer does not reset statuses wholesale.
    EXPECT_EQ(fixture::Query(places, "SELECT syncStatus FROM moz_bookmarks WHERE title = 'Fresh'"),
              "1\n");
    // The page of the deleted link is no longer held by anything.
    EXPECT_EQ(fixture::Query(places,
                             "SELECT foreign_count FROM moz_places WHERE url = "
                             "'https://one.example/'"),
              "0\n");

    // A second write of the same tree finds nothing to do.
    const std::string settled = Dump(places);
    // Writing the same tree again must change no row.
    ASSERT_TRUE(Write(places, changed));
    EXPECT_EQ(Dump(places), settled);
}

TEST_P(PlacesWriterTest, TwinsStayAndDuplicateFoldersJoin) {
    // Two bookmarks of one page (twins), plus two folders whose names differ only in case, the
    // second holding one link. foreign_count 3 matches the three bookmarks of page 1, and url_hash
    // comes from PlacesUrlHash so the reader's hash check passes.
    ASSERT_TRUE(fixture::Execute(
        places,
        "INSERT INTO moz_places (id, url, rev_host, guid, url_hash, foreign_count) VALUES "
        "(1, 'https://a.example/', 'elpmaxe.a.', 'placeAAAAAAA', " +
            std::to_string(places_database_internal::PlacesUrlHash("https://a.example/")) +
            ", 3);"
            "UPDATE moz_places SET origin_id = 1;"
            "INSERT INTO moz_origins (id, prefix, host, frecency) VALUES "
            "(1, 'https://', 'a.example', 1);"
            "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
            "lastModified, guid) VALUES "
            "(10, 1, 1, 2, 0, 'A', 1, 1, 'twinAAAAAAA1'), (11, 1, 1, 2, 1, 'A again', 1, 1, "
            "'twinAAAAAAA2'), (12, 2, NULL, 2, 2, 'Box', 1, 1, 'boxAAAAAAAA1'), "
            "(13, 2, NULL, 2, 3, 'box', 1, 1, 'boxAAAAAAAA2'), "
            "(14, 1, 1, 13, 0, 'In second box', 1, 1, 'inboxAAAAAAA');"));
    // The database is read as it was inserted above.
    auto tree = ReadBack(places);
    ASSERT_EQ(Children(*tree).size(), 2u) << Describe(*tree);
    Settle(*tree);
    // Writing the settled tree back is what removes the second folder row.
    ASSERT_TRUE(Write(places, *tree));
    EXPECT_TRUE(fixture::Consistent(places));
    // Both twins stay; the second box gave its content to the first and went.
    EXPECT_EQ(Titles(places, "menu________"), "A|1\nA again|1\nBox|2\n");
    // The link moved into the first box keeps its guid, so it was moved rather than recreated.
    EXPECT_EQ(Titles(places, "boxAAAAAAAA1"), "In second box|1\n");
    EXPECT_EQ(
        fixture::Query(places, "SELECT guid FROM moz_bookmarks WHERE title = 'In second box'"),
        "inboxAAAAAAA\n");
}

TEST_P(PlacesWriterTest, KeywordsFollowTheTree) {
    BookmarkNode tree;
    BookmarkNode* a = AddLink(tree, "A", "https://a.example/");
    BookmarkNode* b = AddLink(tree, "B", "https://b.example/");
    // The first write stores "k" for A only.
    a->shortcutUrl = "k";
    ASSERT_TRUE(Write(places, tree));
    EXPECT_EQ(fixture::Query(places,
                             "SELECT keyword, url FROM moz_keywords k JOIN moz_places h ON "
                             "h.id = k.place_id"),
              "k|https://a.example/\n");

    // The keyword moves to another page; two pages asking for one keyword: the first wins.
    a->shortcutUrl.clear();
    // "K" becomes "k" once lowercased, so B and C both ask for "k". B comes first in the tree and
    // gets it, and C gets no keyword.
    b->shortcutUrl = "K";
    AddLink(tree, "C", "https://c.example/")->shortcutUrl = "k";
    // A's keyword is removed in the same write, otherwise the keyword could not move to B.
    ASSERT_TRUE(Write(places, tree));
    EXPECT_TRUE(fixture::Consistent(places));
    EXPECT_EQ(fixture::Query(places,
                             "SELECT keyword, url FROM moz_keywords k JOIN moz_places h ON "
                             "h.id = k.place_id"),
              "k|https://b.example/\n");

    // A page no longer bookmarked loses its keyword, as Firefox does it.
    tree.RemoveChild(b);
    // With B gone, its page loses the keyword, and C's request for "k" is now granted.
    ASSERT_TRUE(Write(places, tree));
    EXPECT_TRUE(fixture::Consistent(places));
    EXPECT_EQ(fixture::Query(places,
                             "SELECT keyword, url FROM moz_keywords k JOIN moz_places h ON "
                             "h.id = k.place_id"),
              "k|https://c.example/\n");
}

TEST_P(PlacesWriterTest, TagsAreAddedButNeverRemoved) {
    BookmarkNode tree;
    BookmarkNode* a = AddLink(tree, "A", "https://a.example/");
    // The space after the comma is trimmed when the tag is stored.
    a->mozillaTags = "TAGS=\"red, Blue\"";
    ASSERT_TRUE(Write(places, tree));
    a->mozillaTags = "TAGS=\"blue,green\"";
    // "blue" matches the stored "Blue" without regard to case and keeps the first spelling. "red"
    // is not in the new list but stays, so the read gives the sorted union "Blue,green,red".
    ASSERT_TRUE(Write(places, tree));
    EXPECT_TRUE(fixture::Consistent(places));
    auto back = ReadBack(places);
    EXPECT_EQ(Children(*back)[0]->mozillaTags, "TAGS=\"Blue,green,red\"");
    // Deleting the bookmark leaves its tags in place.
    tree.ClearChildren();
    // Afterwards the three tag entries (Blue, green, red) are the only rows pointing at a page;
    // the bookmark itself is gone.
    ASSERT_TRUE(Write(places, tree));
    EXPECT_TRUE(fixture::Consistent(places));
    EXPECT_EQ(fixture::Query(places, "SELECT count(*) FROM moz_bookmarks WHERE fk IS NOT NULL"),
              "3\n");
}

TEST_P(PlacesWriterTest, FailedStatementRollsEverythingBack) {
    BookmarkNode tree;
    AddLink(tree, "A", "https://a.example/");
    AddLink(tree, "B", "https://b.example/");
    ASSERT_TRUE(Write(places, tree));
    // Marks both links as already synced, so that deleting A below goes as far as writing a
    // tombstone, where the trigger fires.
    ASSERT_TRUE(fixture::Execute(places, "UPDATE moz_bookmarks SET syncStatus = 2"));
    // The failure comes late: after the inserts, at the tombstone of a deletion.
    ASSERT_TRUE(fixture::Execute(places,
                                 "CREATE TRIGGER injected BEFORE INSERT ON moz_bookmarks_deleted "
                                 "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;"));
    // Taken after the trigger is installed, so a full rollback must reproduce exactly this dump,
    // with C's insert undone too.
    const std::string before = Dump(places);
    // The write both adds C and deletes A. The insert succeeds first, and the failure then has to
    // roll it back.
    tree.RemoveChild(ChildAt(tree, 0));
    AddLink(tree, "C", "https://c.example/");
    FakeRun run(&tree);
    EXPECT_FALSE(WritePlaces(places, tree, run));
    EXPECT_EQ(Dump(places), before);
    // Exactly one problem is reported, and it carries the trigger's message.
    ASSERT_EQ(run.problems.size(), 1u);
    EXPECT_NE(run.problems[0].find("injected failure"), std::string::npos) << run.problems[0];
}

INSTANTIATE_TEST_SUITE_P(FirefoxSchemas, PlacesWriterTest,
                         ::testing::ValuesIn(fixture::kSchemaVersions));

// Every way a database can be unsafe to touch: nothing is read or written, and the run hears why.
TEST_F(PlacesDatabaseTest, RefusesWhatCouldDoHarm) {
    // Each case names the damage, applies it to a fresh Firefox database, and gives the text
    // expected in the first problem reported.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* said;
    };
    const Case kCases[] = {
        {"unknown schema",
         [](const std::string& path) { fixture::Execute(path, "PRAGMA user_version = 79"); },
         "schema version 79"},
        {"hash Firefox would not find",
         [](const std::string& path) {
             // Row 3's stored hash no longer matches its address.
             fixture::Execute(path, "UPDATE moz_places SET url_hash = url_hash + 1 WHERE id = 3");
         },
         "address hashes"},
        {"roots missing",
         [](const std::string& path) {
             fixture::Execute(path, "DELETE FROM moz_bookmarks WHERE guid = 'toolbar_____'");
         },
         "roots"},
        {"a root moved into a folder",
         [](const std::string& path) {
             fixture::Execute(path,
                              "UPDATE moz_bookmarks SET parent = 10 WHERE guid = "
                              "'menu________'");
         },
         "roots"},
        {"not a database",
         [](const std::string& path) {
             // The file is overwritten with 8192 bytes of filler, so it no longer holds an SQLite
             // database.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
         },
         "not a database"},
        {"missing", [](const std::string& path) { unlink(path.c_str()); }, "does not exist"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from scratch. Removing a file that is already gone is harmless, which
        // matters after the "missing" case.
        unlink(places.c_str());
        ASSERT_TRUE(fixture::CreateFromFirefox(places));
        // The TRUNCATE checkpoint moves any write-ahead log into the main file, so the byte
        // snapshot below covers the whole database.
        fixture::Execute(places, "PRAGMA wal_checkpoint(TRUNCATE)");
        c.spoil(places);
        const std::string before = FileBytes(places);

        BookmarkNode root;
        FakeRun run(&root);
        // A refused read must leave the root empty.
        EXPECT_FALSE(ReadPlaces(places, root, run));
        EXPECT_EQ(root.FirstChild(), nullptr);
        AddLink(root, "New", "https://new.example/");
        // The same run then takes a write, which must leave the file's bytes, or its absence,
        // exactly as they were.
        EXPECT_FALSE(WritePlaces(places, root, run));
        EXPECT_EQ(FileBytes(places), before);
        // One problem comes from the read and one from the write; only the read's problem is
        // checked for the reason.
        ASSERT_EQ(run.problems.size(), 2u);
        EXPECT_NE(run.problems[0].find(c.said), std::string::npos) << run.problems[0];
    }
}

TEST_F(PlacesDatabaseTest, LockedProfileIsRunningFirefox) {
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    const std::string lock = folder / "profile/.parentlock";
    // The symlink and the empty .parentlock file exist, but no process holds a lock on them yet.
    ASSERT_EQ(symlink("127.0.0.1:+999999", (folder / "profile/lock").c_str()), 0);
    std::ofstream(lock).put('\0');
    // The files Firefox leaves behind prove nothing.
    EXPECT_FALSE(IsPlacesProfileLocked(folder / "profile"));
    {
        // fcntl record locks never conflict within one process, so the lock must be taken in a
        // child process for the check to see it. The child answers 'y' once it holds a write lock
        // over the whole of .parentlock.
        ChildProcess firefox([&lock] {
            const int descriptor = open(lock.c_str(), O_RDWR);
            struct flock hold {};
            hold.l_type = F_WRLCK;
            hold.l_whence = SEEK_SET;
            return descriptor >= 0 && fcntl(descriptor, F_SETLK, &hold) == 0 ? 'y' : 'n';
        });
        ASSERT_EQ(firefox.Answer(), 'y');
        // Both the profile folder and the places.sqlite path inside it are accepted.
        EXPECT_TRUE(IsPlacesProfileLocked(folder / "profile"));
        EXPECT_TRUE(IsPlacesProfileLocked(places));

        const std::string before = Dump(places);
        BookmarkNode root;
        FakeRun run(&root);
        EXPECT_FALSE(ReadPlaces(places, root, run));
        AddLink(root, "New", "https://new.example/");
        // Given the profile folder rather than the file, the write is refused as well.
        EXPECT_FALSE(WritePlaces(folder / "profile", root, run));
        EXPECT_EQ(Dump(places), before);
        ASSERT_EQ(run.problems.size(), 2u);
        // The write's problem says why, separately from the read's.
        EXPECT_NE(run.problems[1].find("Firefox is running"), std::string::npos);
    }
    // Once the child's scope has closed, the lock is expected to be gone again.
    EXPECT_FALSE(IsPlacesProfileLocked(folder / "profile"));
}

TEST_F(PlacesDatabaseTest, BackupSeesWhatIsStillInTheWriteAheadLog) {
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    // A connection that keeps its changes in the -wal file, as a running Firefox does.
    sqlite3* writer = nullptr;
    // This raw connection stays open until the backup is made.
    ASSERT_EQ(sqlite3_open(places.c_str(), &writer), SQLITE_OK);
    // WAL mode with automatic checkpoints off keeps the new title only in the -wal file.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "UPDATE moz_bookmarks SET title = 'Only in the log' WHERE id = 7;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string copy = folder / "backup.sqlite";
    // The backup is taken from the profile folder while the writer is still open. Closing the
    // writer first would checkpoint the log into the main file and hide what this test checks.
    EXPECT_TRUE(BackUpPlaces(folder / "profile", copy));
    sqlite3_close(writer);
    EXPECT_EQ(fixture::Query(copy, "SELECT title FROM moz_bookmarks WHERE id = 7"),
              "Only in the log\n");
    // Apart from the logged title, the copy matches the database row for row.
    EXPECT_EQ(Dump(copy), Dump(places));
    // A profile that does not exist gives false and leaves no file behind.
    EXPECT_FALSE(BackUpPlaces(folder / "nothing", folder / "other.sqlite"));
    EXPECT_FALSE(IsFile(folder / "other.sqlite"));
}

TEST_F(PlacesDatabaseTest, StopRequestEndsTheRead) {
    ASSERT_TRUE(fixture::CreateFromFirefox(places));
    BookmarkNode root;
    FakeRun run(&root);
    // The stop flag is set before the read starts, so the read must end without success.
    run.stop = true;
    EXPECT_FALSE(ReadPlaces(places, root, run));
}

}  // namespace
