// Tests of the Chromium Bookmarks file: checks on reading, the tree shape, byte-exact round
// trips, what the writer keeps and changes, addresses and dates.
#include "bookmarks/chromium_file.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/chromium_files.h"
#include "support/temp_folder.h"

using testing_chromium::StampChecksums;
using testing_trees::Add;
using testing_trees::FakeRun;

namespace {

// Microseconds since 1601, as the file stores dates; passed to the writer as the current time, so
// every date it stamps anew (a new node's date_added, a changed folder's date_modified) comes out
// as exactly this string.
constexpr int64_t kNow = 13400000000000000;  // 2025-08-23, microseconds since 1601

// The worked example of the format: a bar holding one link; its checksum as the browser has it.
const std::string kExample = R"({
   "checksum": "5f0790067509a830e0af562da72b1f19",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13340000000000000",
            "date_last_used": "0",
            "guid": "00000000-0000-4000-8000-000000000004",
            "id": "4",
            "name": "Example",
            "type": "url",
            "url": "https://example.com/"
         } ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
         "id": "1",
         "name": "Bookmarks bar",
         "type": "folder"
      },
      "other": {
         "children": [  ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd",
         "id": "2",
         "name": "Other bookmarks",
         "type": "folder"
      },
      "synced": {
         "children": [  ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f",
         "id": "3",
         "name": "Mobile bookmarks",
         "type": "folder"
      }
   },
   "version": 1
}
)";

// Opens in binary mode so line ends and every byte stay as stored, which the byte-for-byte
// comparisons need; a fixture that cannot be opened yields an empty string rather than an error.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVONEST_TEST_DATA) + "/chromium/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the first occurrence of `from` is replaced; when it is absent, EXPECT_NE fails the current
// test but the text comes back unchanged, so an edit that no longer matches its fixture is
// reported instead of quietly testing the wrong input.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The example without its checksum line: a file the browser reads without checking.
std::string ExampleWithoutChecksum() {
    // The removed text takes the comma, indentation and newline with it, so what remains is still
    // valid JSON with "roots" as its first member.
    return Replaced(kExample, "   \"checksum\": \"5f0790067509a830e0af562da72b1f19\",\n", "");
}

// Parses with a FakeRun bound to the same root; false means refused, and the refusal cases rely on
// `root` then still having no children.
bool Parse(std::string_view text, BookmarkNode& root) {
    FakeRun run(&root);
    return chromium_file_internal::ParseChromium(std::string(text), root, run);
}

// One line per node, indented by depth: kind, name and address.
std::string Outline(const BookmarkNode& parent, int depth = 0) {
    // Each child's line is followed at once by its own children at depth + 1; the kind prints as
    // its integer value, so the expected strings follow NodeKind's numbering, and folders get no
    // trailing space because the address is added only when non-empty.
    std::ostringstream out;
    for (const BookmarkNode* n = parent.FirstChild(); n; n = n->NextSibling()) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << static_cast<int>(n->Kind())
            << ' ' << n->Name() << (n->Url().empty() ? "" : " " + n->Url()) << '\n'
            << Outline(*n, depth + 1);
    }
    return out.str();
}

// Uses EXPECT rather than ASSERT, so a parse error is reported with the text and the document is
// still returned for the caller to go on with.
rapidjson::Document ParseJson(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// The children of root `key` of a parsed file.
const rapidjson::Value& RootChildren(const rapidjson::Document& file, const char* key) {
    return file["roots"][key]["children"];
}

// The first node named `name` below `parent` in pre-order, and its parent; nulls when none is.
std::pair<BookmarkNode*, BookmarkNode*> FindNamed(BookmarkNode& parent, const std::string& name) {
    // A node's own subtree is searched before its later siblings; the pair holds the parent first,
    // which callers unpack as [parent, node] and hand to changes that remove the node from that
    // parent.
    for (BookmarkNode* n = parent.FirstChild(); n; n = n->NextSibling()) {
        if (n->Name() == name) {
            return {&parent, n};
        }
        if (const auto found = FindNamed(*n, name); found.second != nullptr) {
            return found;
        }
    }
    return {nullptr, nullptr};
}

std::string Member(const rapidjson::Value& node, const char* key) {
    // An absent member gives an empty string, which matches no expected id, name or date, so a
    // missing member fails the check instead of stopping the run; a present one must hold a
    // string.
    return node.HasMember(key) ? node[key].GetString() : "";
}

TEST(ChromiumFileTest, WorkedExampleReadsAndWritesBackByteForByte) {
    BookmarkNode root;
    ASSERT_TRUE(Parse(kExample, root));
    EXPECT_EQ(Outline(root),
              "3 Bookmarks bar\n"
              "  4 Example https://example.com/\n");
    // 13340000000000000 microseconds is 13340000000 seconds after 1601; taking away the
    // 11644473600 seconds from 1601 to 1970 leaves 1695526400 seconds since 1970.
    EXPECT_EQ(root.FirstChild()->FirstChild()->addDate, 1695526400);
    // Given its own text and an unchanged tree, the writer returns that text exactly, checksum
    // included.
    EXPECT_EQ(chromium_file_internal::FormatChromium(root, kExample, kNow), kExample);
}

TEST(ChromiumFileTest, RefusesWhatTheBrowserWouldNotLoadAsItStands) {
    // Every edit below starts from the text without checksum, so each case is refused for the
    // reason it names and not for a checksum that no longer fits; only the checksum cases start
    // from kExample.
    const std::string base = ExampleWithoutChecksum();
    {
        BookmarkNode root;
        ASSERT_TRUE(Parse(base, root)) << "a file without checksum is read unchecked";
    }
    // A link's members are at level 6 (the file is level 1): 194 arrays take "x" to level 200.
    std::string deep = "\"x\"";
    // Wraps "x" in 194 arrays, one bracket pair per pass.
    for (int i = 0; i < 194; ++i) {
        deep = "[ " + deep + " ]";
    }
    {
        BookmarkNode root;
        ASSERT_TRUE(Parse(
            Replaced(base, "\"name\": \"Example\"", "\"name\": \"Example\", \"deep\": " + deep),
            root))
            << "nested as deep as the browser reads";
    }
    // One more array puts "x" at level 201, one past the depth just accepted; this is the text of
    // the refusal case for nesting.
    deep = "[ " + deep + " ]";
    const struct Case {
        const char* what;
        std::string text;
    } kCases[] = {
        {"bookmark_bar missing", Replaced(base, "\"bookmark_bar\"", "\"bookmark_baz\"")},
        {"other missing", Replaced(base, "\"other\"", "\"others\"")},
        {"synced missing", Replaced(base, "\"synced\"", "\"mobile\"")},
        {"a root that is no folder",
         Replaced(base, "\"name\": \"Other bookmarks\",\n         \"type\": \"folder\"",
                  "\"name\": \"Other bookmarks\",\n         \"type\": \"url\"")},
        {"roots not an object", "{\"roots\": [], \"version\": 1}"},
        {"version 2", Replaced(base, "\"version\": 1", "\"version\": 2")},
        {"version as text", Replaced(base, "\"version\": 1", "\"version\": \"1\"")},
        {"version 1.0", Replaced(base, "\"version\": 1", "\"version\": 1.0")},
        {"no version", Replaced(base, ",\n   \"version\": 1", "")},
        {"checksum that does not match", Replaced(kExample, "5f0790067509a830e0af562da72b1f19",
                                                  "5fc77a2572463f252d540f81e6ff8843")},
        {"checksum of a renamed bookmark", Replaced(kExample, "\"Example\"", "\"Examples\"")},
        {"SHA-256 checksum that does not match",
         Replaced(kExample, "\"roots\"",
                  "\"checksum_sha256\": \"" + std::string(64, '0') + "\",\n   \"roots\"")},
        {"JSON cut short", base.substr(0, base.size() / 2)},
        {"text after the JSON", base + "x"},
        {"not UTF-8", Replaced(base, "\"Example\"", "\"Ex\xff\"")},
        {"nested deeper than the browser reads",
         Replaced(base, "\"name\": \"Example\"", "\"name\": \"Example\", \"deep\": " + deep)},
        {"empty", ""},
    };
    TempFolder folder;
    for (const Case& c : kCases) {
        BookmarkNode root;
        // A refused file must leave the tree untouched, so nothing half-read is merged into the
        // bookmarks.
        EXPECT_FALSE(Parse(c.text, root)) << c.what;
        EXPECT_EQ(root.FirstChild(), nullptr) << c.what << ": nothing is merged";
        // An empty existing text asks for a new file; SaveChromiumFile refuses an empty file.
        if (!c.text.empty()) {
            // The writer also refuses to build on a text it cannot read, and SaveChromiumFile then
            // writes nothing: the bytes on disk must still equal the case text afterwards.
            EXPECT_FALSE(chromium_file_internal::FormatChromium(root, c.text, kNow)) << c.what;
            const std::string path = folder.Write("Bookmarks", c.text);
            EXPECT_FALSE(SaveChromiumFile(path, root, FakeRun(&root))) << c.what;
            EXPECT_EQ(folder.Read("Bookmarks"), c.text) << c.what << ": the file stays as it was";
        }
    }
}

TEST(ChromiumFileTest, FileWrittenByTheBrowserGivesItsHtmlExportShapeAndComesBackUnchanged) {
    // Written by Chromium 156 itself: escapes, a control character, non-ASCII titles and a
    // surrogate pair in its checksum, meta_info, a non-empty mobile root.
    const std::string text = ReadFixture("chromium_written.json");
    BookmarkNode root;
    ASSERT_TRUE(Parse(text, root));
    // Titles are held with <, >, & and " as HTML entities; the nodes after the bar come from the
    // other root, and the mobile root appears last as a folder named after it.
    EXPECT_EQ(Outline(root),
              "3 Bookmarks bar\n"
              "  4 Example https://example.com/\n"
              "  5 Tools\n"
              "    4 Café &lt;b&gt; &amp; &quot;quotes&quot; https://cafe.example/menu?a=1&b=2\n"
              "    5 Deeper\n"
              "      4 Smile \xF0\x9F\x98\x80 https://smile.example/\n"
              "  4 Duplicate id https://dup.example/\n"
              "4 Tom &amp; Jerry http://tom.example/\n"
              "5 Empty\n"
              "4 Never\x01seen https://ctl.example/\n"
              "5 Mobile bookmarks\n"
              "  4 Phone link https://phone.example/\n");
    // The unchanged tree writes the fixture back identically, so its escapes, control character,
    // meta_info and checksum all survive.
    EXPECT_EQ(chromium_file_internal::FormatChromium(root, text, kNow), text);

    // Through a Netscape file and back, as a synchronisation carries it to another browser.
    BookmarkNode again;
    // An empty existing text asks for a new file; reading that file back must give the same
    // outline, so the mapping from tree to roots and back loses nothing.
    ASSERT_TRUE(Parse(*chromium_file_internal::FormatChromium(root, "", kNow), again));
    EXPECT_EQ(Outline(again), Outline(root));
}

TEST(ChromiumFileTest, KeepsUnknownRootsMembersAndSyncMetadataWhereTheyStand) {
    // StampChecksums puts the checksums of this very text in place of @MD5@ and @SHA256@, so the
    // file passes both checks on reading.
    const std::string text = StampChecksums(R"({
   "checksum": "@MD5@",
   "checksum_sha256": "@SHA256@",
   "extra": {
      "list": [ 1, 2.5, true, null, "x" ],
      "object": {
      }
   },
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13340000000000000",
            "date_last_used": "13350000000000000",
            "guid": "00000000-0000-4000-8000-000000000004",
            "id": "4",
            "meta_info": {
               "last_visited_desktop": "13350000000000000"
            },
            "name": "Kept",
            "speed_dial": true,
            "type": "url",
            "url": "https://kept.example/"
         } ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
         "id": "1",
         "name": "Bookmarks bar",
         "type": "folder"
      },
      "custom_root": {
         "children": [ {
            "date_added": "13340000000000000",
            "id": "40",
            "name": "In an unknown root",
            "type": "url",
            "url": "https://unknown.example/"
         } ],
         "id": "39",
         "name": "Speed dials",
         "type": "folder"
      },
      "other": {
         "children": [  ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd",
         "id": "2",
         "name": "Other bookmarks",
         "type": "folder"
      },
      "synced": {
         "children": [  ],
         "date_added": "13340000000000000",
         "date_last_used": "0",
         "date_modified": "0",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f",
         "id": "3",
         "name": "Mobile bookmarks",
         "type": "folder"
      },
      "trash": {
         "children": [  ],
         "id": "38",
         "name": "Trash",
         "type": "folder"
      }
   },
   "sync_metadata": "c3luYyBzdGF0ZQ==",
   "version": 1
}
)");
    BookmarkNode root;
    ASSERT_TRUE(Parse(text, root));
    // Only the bar, other and synced roots are read into the tree; other and synced are empty
    // here, so the outline is the bar alone.
    EXPECT_EQ(Outline(root), "3 Bookmarks bar\n  4 Kept https://kept.example/\n")
        << "unknown roots are not read";
    // date_last_used 13350000000000000 less 11644473600000000 is 1705526400000000 microseconds,
    // that is 1705526400 seconds.
    EXPECT_EQ(root.FirstChild()->FirstChild()->lastVisit, 1705526400);
    EXPECT_EQ(chromium_file_internal::FormatChromium(root, text, kNow), text);

    // A top-level link goes to the other root, so the bar and the unknown roots have nothing to
    // change.
    Add(root, NodeKind::NewLink, "Added", "https://added.example/");
    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(root, text, kNow);
    ASSERT_TRUE(written);
    const rapidjson::Document before = ParseJson(text);
    const rapidjson::Document after = ParseJson(*written);
    for (const char* kept : {"extra", "sync_metadata"}) {
        // rapidjson's == compares whole values, so these members must come through the rewrite
        // with all their content.
        EXPECT_TRUE(after[kept] == before[kept]) << kept;
    }
    for (const char* kept : {"custom_root", "trash", "bookmark_bar"}) {
        EXPECT_TRUE(after["roots"][kept] == before["roots"][kept]) << kept;
    }
    std::vector<std::string> order;
    for (const auto& member : after["roots"].GetObject()) {
        order.push_back(member.name.GetString());
    }
    // The roots keep the order the file listed them in, unknown roots among them.
    EXPECT_EQ(order, (std::vector<std::string>{"bookmark_bar", "custom_root", "other", "synced",
                                               "trash"}));
    // The largest id anywhere in the file is 40, inside custom_root, so the new node gets 41 even
    // though that root is never read into the tree.
    EXPECT_EQ(Member(RootChildren(after, "other")[0], "id"), "41")
        << "above every id of the file, unknown roots included";
    EXPECT_NE(Member(after, "checksum_sha256"), Member(before, "checksum_sha256"));
    // Putting the placeholders back in place of both written checksums and stamping again
    // reproduces the text only if the writer computed the same MD5 and SHA-256 as StampChecksums
    // does.
    EXPECT_EQ(StampChecksums(Replaced(Replaced(*written, Member(after, "checksum"), "@MD5@"),
                                      Member(after, "checksum_sha256"), "@SHA256@")),
              *written)
        << "both checksums recomputed";
}

TEST(ChromiumFileTest, WritesTheTreeInTheHtmlExportMapping) {
    BookmarkNode root;
    // The toolbar folder's children go to bookmark_bar; other top-level nodes go to other, except
    // a folder named like the mobile root in any case of letters, whose children go to synced.
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Bookmarks Toolbar Folder");
    BookmarkNode* onBar = Add(*toolbar, NodeKind::Link, "On the bar", "https://bar.example/");
    // 1695526400 and 1705526400 seconds are written as 13340000000000000 and 13350000000000000
    // microseconds.
    onBar->addDate = 1695526400;
    onBar->lastVisit = 1705526400;
    // The tree holds the entity form; the JSON name carries a plain "&", and reading it back
    // restores "&amp;".
    Add(root, NodeKind::Link, "Top &amp; level", "https://top.example/");
    BookmarkNode* folder = Add(root, NodeKind::Folder, "Folder");
    folder->lastModified = 1695526400;
    Add(*folder, NodeKind::NewLink, "Inside", "https://inside.example/");
    BookmarkNode* mobile = Add(root, NodeKind::Folder, "mobile BOOKMARKS");
    Add(*mobile, NodeKind::Link, "Phone", "https://phone.example/");
    // Not the mobile root's name exactly, so it stays an ordinary folder in other.
    Add(root, NodeKind::Folder, "Mobile bookmarks 2");

    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(root, "", kNow);
    ASSERT_TRUE(written);
    const rapidjson::Document file = ParseJson(*written);
    ASSERT_EQ(RootChildren(file, "bookmark_bar").Size(), 1u);
    const rapidjson::Value& bar = RootChildren(file, "bookmark_bar")[0];
    EXPECT_EQ(Member(bar, "name"), "On the bar");
    EXPECT_EQ(Member(bar, "date_added"), "13340000000000000");
    EXPECT_EQ(Member(bar, "date_last_used"), "13350000000000000");
    const rapidjson::Value& other = RootChildren(file, "other");
    ASSERT_EQ(other.Size(), 3u);
    EXPECT_EQ(Member(other[0], "name"), "Top & level");
    // A link whose addDate is 0 is stamped with kNow as date_added, while an unknown last visit
    // stays "0".
    EXPECT_EQ(Member(other[0], "date_added"), std::to_string(kNow)) << "unknown: added now";
    EXPECT_EQ(Member(other[0], "date_last_used"), "0");
    EXPECT_EQ(Member(other[1], "date_modified"), "13340000000000000");
    EXPECT_EQ(Member(other[2], "name"), "Mobile bookmarks 2");
    ASSERT_EQ(RootChildren(file, "synced").Size(), 1u);
    EXPECT_EQ(Member(RootChildren(file, "synced")[0], "name"), "Phone");
    // The bar root keeps the same fixed UUID kExample has, while each node below it gets a random
    // version-4 UUID.
    EXPECT_EQ(Member(file["roots"]["bookmark_bar"], "guid"),
              "0bc5d13f-2cba-5d74-951f-3f233fe6c908");

    std::set<std::string> ids, guids;
    // Lowercase version-4 UUIDs: the third group starts with 4 and the fourth with 8, 9, a or b.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const rapidjson::Value* node : {&bar, &other[0], &other[1], &other[1]["children"][0],
                                         &other[2], &RootChildren(file, "synced")[0]}) {
        ids.insert(Member(*node, "id"));
        guids.insert(Member(*node, "guid"));
        EXPECT_TRUE(std::regex_match(Member(*node, "guid"), v4)) << Member(*node, "guid");
    }
    // The three roots take ids 1 to 3, so the six nodes take 4 to 9, each once, with six distinct
    // UUIDs.
    EXPECT_EQ(ids, (std::set<std::string>{"4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(guids.size(), 6u);

    BookmarkNode again;
    ASSERT_TRUE(Parse(*written, again)) << "the checksum written is the right one";
    // Reading back, the mobile folder comes last under the root's own name, after "Mobile
    // bookmarks 2", because synced is read after other.
    EXPECT_EQ(Outline(again),
              "3 Bookmarks bar\n"
              "  4 On the bar https://bar.example/\n"
              "4 Top &amp; level https://top.example/\n"
              "5 Folder\n"
              "  4 Inside https://inside.example/\n"
              "5 Mobile bookmarks 2\n"
              "5 Mobile bookmarks\n"
              "  4 Phone https://phone.example/\n");
}

TEST(ChromiumFileTest, WritingBackChangesOnlyWhatChanged) {
    const std::string text = ReadFixture("chromium_written.json");
    BookmarkNode root;
    ASSERT_TRUE(Parse(text, root));
    BookmarkNode* toolbar = root.FirstChild();
    // Three changes at once: a rename on the bar, a link added inside Tools, and the top-level
    // Empty folder removed from other.
    toolbar->FirstChild()->SetName("Example, renamed");
    BookmarkNode* tools = toolbar->FirstChild()->NextSibling();
    Add(*tools, NodeKind::NewLink, "New in Tools", "https://new.example/");
    BookmarkNode* empty = root.FirstChild()->NextSibling()->NextSibling();
    ASSERT_EQ(empty->Name(), "Empty");
    root.RemoveChild(empty);

    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(root, text, kNow);
    ASSERT_TRUE(written);
    const rapidjson::Document before = ParseJson(text);
    const rapidjson::Document after = ParseJson(*written);
    const rapidjson::Value& bar = RootChildren(after, "bookmark_bar");
    EXPECT_EQ(Member(bar[0], "name"), "Example, renamed");
    // A renamed link keeps the UUID the file gave it.
    EXPECT_EQ(Member(bar[0], "guid"), "00000000-0000-4000-8000-000000000005");
    EXPECT_EQ(Member(bar[1], "date_modified"), std::to_string(kNow)) << "Tools gained a link";
    // The fixture's largest id is 15, so the one new node gets 16.
    EXPECT_EQ(Member(bar[1]["children"][2], "id"), "16") << "above the largest id, 15";
    EXPECT_TRUE(bar[1]["children"][1] == RootChildren(before, "bookmark_bar")[1]["children"][1])
        << "Deeper is untouched, its date included";
    // The bar root's own list of children is unchanged (a rename and a deeper addition do not
    // alter it), so its date_modified stays as it was.
    EXPECT_EQ(Member(after["roots"]["bookmark_bar"], "date_modified"),
              Member(before["roots"]["bookmark_bar"], "date_modified"));
    EXPECT_EQ(Member(after["roots"]["other"], "date_modified"), std::to_string(kNow))
        << "Empty left it";
    EXPECT_TRUE(RootChildren(after, "other")[0] == RootChildren(before, "other")[0])
        << "meta_info and all";
    EXPECT_TRUE(after["roots"]["synced"] == before["roots"]["synced"]);
    BookmarkNode again;
    EXPECT_TRUE(Parse(*written, again));
}

TEST(ChromiumFileTest, ChecksumsOfAWrittenFileAreThoseOfItsNodesWhereverTheChangeIs) {
    const std::string text = ReadFixture("chromium_written.json");
    // Each case reads the fixture afresh, finds its node by name, changes it and checks the
    // written MD5; the changes sit at the start, deep inside, at the end, as a removal and as an
    // addition, so the checksum must run over every node.
    const struct Case {
        const char* what;
        void (*change)(BookmarkNode& parent, BookmarkNode& node);
        const char* node;
    } kCases[] = {
        {"nothing", [](BookmarkNode&, BookmarkNode&) {}, "Example"},
        {"the first link renamed", [](BookmarkNode&, BookmarkNode& n) { n.SetName("First"); },
         "Example"},
        {"a deep link renamed", [](BookmarkNode&, BookmarkNode& n) { n.SetName("Smiles"); },
         "Smile \xF0\x9F\x98\x80"},
        {"the last link renamed", [](BookmarkNode&, BookmarkNode& n) { n.SetName("Phone"); },
         "Phone link"},
        {"a link removed", [](BookmarkNode& parent, BookmarkNode& n) { parent.RemoveChild(&n); },
         "Never\x01seen"},
        {"a link added last",
         [](BookmarkNode&, BookmarkNode& n) {
             Add(n, NodeKind::NewLink, "New", "https://new.example/");
         },
         "Mobile bookmarks"},
    };
    for (const Case& c : kCases) {
        BookmarkNode root;
        ASSERT_TRUE(Parse(text, root));
        const auto [parent, node] = FindNamed(root, c.node);
        ASSERT_NE(node, nullptr) << c.what;
        c.change(*parent, *node);
        const std::optional<std::string> written =
            chromium_file_internal::FormatChromium(root, text, kNow);
        ASSERT_TRUE(written) << c.what;
        // Only the MD5 is checked here: putting its placeholder back and stamping again must
        // return the same text.
        const std::string md5 = Member(ParseJson(*written), "checksum");
        EXPECT_EQ(StampChecksums(Replaced(*written, md5, "@MD5@")), *written) << c.what;
        BookmarkNode again;
        EXPECT_TRUE(Parse(*written, again)) << c.what;
    }
}

TEST(ChromiumFileTest, RootsListedInAnotherOrderAreWrittenWithChecksumsThatMatch) {
    // The checksums cover the roots as bar, other, synced whatever order the file lists them in;
    // a file edited by hand may list them otherwise, with an unknown root among them.
    rapidjson::Document file = ParseJson(ReadFixture("chromium_written.json"));
    // Builds the roots as synced, other, an empty trash object and bookmark_bar, in that order.
    rapidjson::Value reordered(rapidjson::kObjectType);
    auto& allocator = file.GetAllocator();
    for (const char* key : {"synced", "other", "bookmark_bar"}) {
        // rapidjson's AddMember moves the value out of file["roots"], which is replaced as a whole
        // just below.
        reordered.AddMember(rapidjson::StringRef(key), file["roots"][key], allocator);
        if (std::string_view(key) == "other") {
            reordered.AddMember("trash", rapidjson::Value(rapidjson::kObjectType), allocator);
        }
    }
    file["roots"] = reordered;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    file.Accept(writer);
    const std::string text = buffer.GetString();

    // Once unchanged and once with a link added, so both a write that keeps the text and one that
    // rebuilds it must carry checksums the parse accepts.
    for (const bool change : {false, true}) {
        BookmarkNode root;
        ASSERT_TRUE(Parse(text, root));
        if (change) {
            Add(root, NodeKind::NewLink, "Added", "https://added.example/");
        }
        const std::optional<std::string> written =
            chromium_file_internal::FormatChromium(root, text, kNow);
        ASSERT_TRUE(written) << change;
        BookmarkNode again;
        ASSERT_TRUE(Parse(*written, again)) << change << *written;
        EXPECT_EQ(Outline(again).find("Added") != std::string::npos, change);
        const rapidjson::Document out = ParseJson(*written);
        std::vector<std::string> keys;
        for (const auto& member : out["roots"].GetObject()) {
            keys.emplace_back(member.name.GetString());
        }
        // The known roots come out as bar, other, synced, and trash stays right after other, where
        // the file listed it.
        EXPECT_EQ(keys, (std::vector<std::string>{"bookmark_bar", "other", "trash", "synced"}));
    }
}

TEST(ChromiumFileTest, IdsAndUuidsTheBrowserWouldReplaceAreReplacedInPlace) {
    // Three links follow Example: Twin repeats Example's id and UUID, Bare has neither, and Odd
    // has id 0 and a UUID that is no UUID.
    const std::string text = Replaced(
        ExampleWithoutChecksum(), "\"url\": \"https://example.com/\"\n         }",
        "\"url\": \"https://example.com/\"\n         }, {\"guid\": "
        "\"00000000-0000-4000-8000-000000000004\", \"id\": \"4\", \"name\": \"Twin\", \"type\": "
        "\"url\", \"url\": \"https://twin.example/\"}, {\"name\": \"Bare\", \"type\": \"url\", "
        "\"url\": \"https://bare.example/\"}, {\"guid\": \"not a uuid\", \"id\": \"0\", "
        "\"name\": \"Odd\", \"type\": \"url\", \"url\": \"https://odd.example/\"}");
    BookmarkNode root;
    ASSERT_TRUE(Parse(text, root));
    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(root, text, kNow);
    ASSERT_TRUE(written);
    const rapidjson::Document file = ParseJson(*written);
    const rapidjson::Value& bar = RootChildren(file, "bookmark_bar");
    ASSERT_EQ(bar.Size(), 4u);
    // The first holder of an id and UUID keeps them; only the later ones are replaced.
    EXPECT_EQ(Member(bar[0], "id"), "4");
    EXPECT_EQ(Member(bar[0], "guid"), "00000000-0000-4000-8000-000000000004");
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const struct Case {
        const char* name;
        const char* id;
    } kCases[] = {{"Twin", "5"}, {"Bare", "6"}, {"Odd", "7"}};
    for (size_t i = 0; i < 3; ++i) {
        const rapidjson::Value& node = bar[static_cast<rapidjson::SizeType>(i + 1)];
        EXPECT_EQ(Member(node, "name"), kCases[i].name);
        EXPECT_EQ(Member(node, "id"), kCases[i].id) << kCases[i].name;
        EXPECT_TRUE(std::regex_match(Member(node, "guid"), v4)) << kCases[i].name;
        // Member order must match the other links', so the new id and UUID sit where the old ones
        // stood or where a missing one belongs.
        std::vector<std::string> keys;
        for (const auto& member : node.GetObject()) {
            keys.push_back(member.name.GetString());
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"guid", "id", "name", "type", "url"}))
            << kCases[i].name << ": in place, or where the browser sorts them";
    }
}

TEST(ChromiumFileTest, AddressesTheBrowserAccepts) {
    // As Chromium 156 loaded them; those it kept but that only canonicalising could vouch for
    // are refused here, so that no link is written that the browser might drop.
    const struct Case {
        const char* url;
        bool held;
    } kCases[] = {
        {"https://example.com/", true},
        {"http://example.com", true},
        {"HTTP://EXAMPLE.com/A", true},
        {"http://a_b.example/", true},
        {"http://1.2.3.4/", true},
        {"http://[::1]:8080/x", true},
        {"http://user:pw@host.example:99/p?q#f", true},
        {"ftp://ftp.example/", true},
        {"ws://x.example/", true},
        {"file:///etc/hosts", true},
        {"javascript:void(0)", true},
        {"mailto:a@b", true},
        {"about:blank", true},
        {"place:sort=8", true},
        {"localhost:8080", true},
        {"http://example.com/a b", true},
        {"http://example.com/\xC3\xA9", true},
        {"http://host.example:/", true},
        // Dropped by the browser.
        {"", false},
        {"example.org", false},
        {"http://", false},
        {"http://999.1.1.1/", false},
        {"http://[::1/", false},
        {"http://host:99999/", false},
        {"1http://x/", false},
        // Kept by the browser only after rewriting them.
        {"http://exa mple.com/", false},
        {"http://1.2.3/", false},
        {"http://ex%41mple.com/", false},
        {"http://b\xC3\xBC"
         "cher.de/",
         false},
        {" http://lead.space/", false},
        {"http:///x", false},
        {"http:example.com", false},
        // No text the JSON could carry as it stands.
        {"http://x.example/\xE9", false},
        {"http://x.example/\x01", false},
    };
    // Each address is judged as it stands, with no trimming or rewriting: a leading space, an
    // invalid UTF-8 byte or a control byte alone is enough to refuse it.
    for (const Case& c : kCases) {
        EXPECT_EQ(chromium_file_internal::IsChromiumUrl(c.url), c.held) << c.url;
    }
}

TEST(ChromiumFileTest, LinksTheBrowserCannotHoldAreNeitherReadNorWrittenNorMissed) {
    // Adds a link with an empty address, one with no scheme, and a node of an unknown type; the
    // file still parses, but none of the three reaches the tree.
    const std::string text = Replaced(
        ExampleWithoutChecksum(), "\"url\": \"https://example.com/\"\n         }",
        "\"url\": \"https://example.com/\"\n         }, {\"id\": \"5\", \"name\": \"Empty\", "
        "\"type\": \"url\", \"url\": \"\"}, {\"id\": \"6\", \"name\": \"Bare\", \"type\": "
        "\"url\", \"url\": \"example.org\"}, {\"id\": \"7\", \"type\": \"bogus\"}");
    BookmarkNode root;
    ASSERT_TRUE(Parse(text, root));
    EXPECT_EQ(Outline(root), "3 Bookmarks bar\n  4 Example https://example.com/\n");
    // Given back by another browser, they are still not written, though the file has them.
    Add(*root.FirstChild(), NodeKind::NewLink, "Empty", "");
    Add(*root.FirstChild(), NodeKind::NewLink, "Bare", "example.org");
    const std::optional<std::string> rewritten =
        chromium_file_internal::FormatChromium(root, text, kNow);
    ASSERT_TRUE(rewritten);
    // The bar still holds only Example: neither address is written, although the file text has
    // both.
    EXPECT_EQ(RootChildren(ParseJson(*rewritten), "bookmark_bar").Size(), 1u) << *rewritten;

    BookmarkNode tree;
    BookmarkNode* kept = Add(tree, NodeKind::Link, "Kept", "https://kept.example/");
    BookmarkNode* folder = Add(tree, NodeKind::Folder, "Folder");
    BookmarkNode* empty = Add(*folder, NodeKind::Link, "No address", "");
    BookmarkNode* feed = Add(tree, NodeKind::Feed, "Feed", "https://site.example/");
    feed->SetFeedUrl("https://site.example/rss");
    BookmarkNode* bare = Add(tree, NodeKind::NewLink, "Bare", "example.org");
    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(tree, "", kNow);
    ASSERT_TRUE(written);
    const rapidjson::Document file = ParseJson(*written);
    // Only Kept and Folder are written; Folder's only link has no address and is dropped, leaving
    // it empty, while the feed and Bare are not written at all.
    ASSERT_EQ(RootChildren(file, "other").Size(), 2u);
    EXPECT_EQ(Member(RootChildren(file, "other")[0], "name"), "Kept");
    EXPECT_EQ(RootChildren(file, "other")[1]["children"].Size(), 0u);

    // So the file is not taken to hold them, nor a top-level folder holding only them (it could
    // have become the mobile bookmarks): their absence from it deletes nothing.
    std::vector<uint64_t> held;
    // Only Kept's identity is collected, derived from the root identity and the node.
    CollectIdentities(tree, ChromiumGivesBack, held);
    EXPECT_EQ(held, std::vector<uint64_t>{ChildIdentity(kRootIdentity, *kept)});
    // ChromiumGivesBack is asked with 2 for the link inside Folder and with 1 for the top-level
    // nodes: false for the addressless link, true for Folder at 2, false for Folder, the feed and
    // Bare at 1.
    EXPECT_FALSE(ChromiumGivesBack(*empty, 2));
    EXPECT_TRUE(ChromiumGivesBack(*folder, 2));
    for (const BookmarkNode* left : {folder, feed, bare}) {
        EXPECT_FALSE(ChromiumGivesBack(*left, 1)) << left->Name();
    }
}

TEST(ChromiumFileTest, DatesConvertBothWays) {
    const struct Case {
        const char* microseconds;
        int32_t seconds;
    } kCases[] = {
        {"0", 0},
        {"13340000000000000", 1695526400},
        {"13340000000999999", 1695526400},
        {"11644473601000000", 1},
        {"11644473600000000", 0},  // 1970 itself: unknown in the tree
        {"12000000000000", 0},     // 1601
        {"99999999999999999", std::numeric_limits<int32_t>::max()},
        {"-5", 0},
        {"", 0},
        {"12x", 0},
    };
    // The cases cover dropping sub-second microseconds, 1970 and anything earlier giving 0, a
    // value too large for int32 clamped to its maximum, and negative, empty or non-numeric text
    // giving 0.
    for (const Case& c : kCases) {
        EXPECT_EQ(chromium_file_internal::SecondsFromChromiumTime(c.microseconds), c.seconds)
            << c.microseconds;
    }
    // 0 stays 0 rather than becoming the 1970 instant, so an unknown date stays unknown in the
    // file.
    EXPECT_EQ(chromium_file_internal::ChromiumTimeFromSeconds(0), 0);
    // 1695526400 plus 11644473600 is 13340000000 seconds, times a million.
    EXPECT_EQ(chromium_file_internal::ChromiumTimeFromSeconds(1695526400), 13340000000000000);
    // 2147483647 plus 11644473600 is 13791957247 seconds, which times a million needs the 64-bit
    // result.
    EXPECT_EQ(chromium_file_internal::ChromiumTimeFromSeconds(std::numeric_limits<int32_t>::max()),
              13791957247000000);
}

TEST(ChromiumFileTest, TitlesThatAreNoUtf8AreWrittenWithReplacementCharacters) {
    BookmarkNode tree;
    // The lone \xE9 byte is not UTF-8; \xE2\x80\xA8 is U+2028, the line separator.
    Add(tree, NodeKind::NewLink, "Caf\xE9 \xE2\x80\xA8 line", "https://cafe.example/");
    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(tree, "", kNow);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("\"name\": \"Caf\xEF\xBF\xBD \\u2028 line\""), std::string::npos)
        << *written;
    BookmarkNode again;
    ASSERT_TRUE(Parse(*written, again));
    // The escape reads back as the raw U+2028 bytes, and the replacement character stays in place
    // of the lost byte.
    EXPECT_EQ(again.FirstChild()->NextSibling()->Name(), "Caf\xEF\xBF\xBD \xE2\x80\xA8 line");
}

TEST(ChromiumFileTest, DeepTreesAreWrittenSoThatTheBrowserCanReadThem) {
    BookmarkNode tree;
    BookmarkNode* folder = &tree;
    // 150 folders, each inside the last, with the link at the bottom.
    for (int level = 0; level < 150; ++level) {
        folder = Add(*folder, NodeKind::Folder, "Level " + std::to_string(level));
    }
    Add(*folder, NodeKind::NewLink, "Bottom", "https://bottom.example/");
    const std::optional<std::string> written =
        chromium_file_internal::FormatChromium(tree, "", kNow);
    ASSERT_TRUE(written);
    BookmarkNode again;
    ASSERT_TRUE(Parse(*written, again));
    int levels = 0;
    // The bar root comes first even when empty, so the written chain starts at its next sibling.
    const BookmarkNode* node = again.FirstChild()->NextSibling();
    // Walks down first children while they are folders; the walk stops at the first node that is
    // not one, which must be the link.
    for (; node && IsFolderKind(node->Kind()); node = node->FirstChild()) {
        ++levels;
    }
    EXPECT_EQ(levels, 90) << "deeper folders give their content to the deepest one";
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Url(), "https://bottom.example/");
}

TEST(ChromiumFileTest, FilesOnDisk) {
    TempFolder folder;
    BookmarkNode tree;
    Add(tree, NodeKind::NewLink, "A", "https://a.example/");
    const std::string path = folder / "Default/Bookmarks";
    CreateFolderTree(folder / "Default");
    FakeRun run(&tree);
    BookmarkNode missing;
    // Reading a file that does not exist fails, so no empty tree is taken for an emptied browser.
    EXPECT_FALSE(ReadChromiumFile(path, missing, run)) << "a missing file cannot be read";

    ASSERT_TRUE(SaveChromiumFile(path, tree, run)) << "a missing file is created";
    const std::string first = folder.Read("Default/Bookmarks");
    // A second save of the same tree leaves the bytes exactly as the first save wrote them.
    ASSERT_TRUE(SaveChromiumFile(path, tree, run));
    EXPECT_EQ(folder.Read("Default/Bookmarks"), first) << "written again unchanged";

    BookmarkNode read;
    ASSERT_TRUE(ReadChromiumFile(path, read, run));
    EXPECT_EQ(Outline(read), "3 Bookmarks bar\n4 A https://a.example/\n");

    FakeRun stopping(&read);
    stopping.stop = true;
    BookmarkNode stopped;
    // A run whose stop flag is set makes the read fail, even of a file that reads fine otherwise.
    EXPECT_FALSE(ReadChromiumFile(path, stopped, stopping));

    folder.Write("Default/Bookmarks", "");
    // An existing but empty file is neither filled nor replaced; it stays empty.
    EXPECT_FALSE(SaveChromiumFile(path, tree, run)) << "an empty file is not ours to fill";
    EXPECT_EQ(folder.Read("Default/Bookmarks"), "");
}

// A write that would give the file back as the same JSON value leaves it as it is, byte for byte,
// in whatever form it was; anything to change in it, and it is written as the browser writes it.
TEST(ChromiumFileTest, SavingWhatTheFileHoldsLeavesItAsItIs) {
    // Removing every newline with the indentation after it gives the same JSON value in a one-line
    // form.
    std::string compact = std::regex_replace(kExample, std::regex("\n *"), "");
    // Twin shares id 4 with Example; the placeholder and StampChecksums give it valid checksums,
    // so it is read and is only rewritten for the duplicate id.
    const std::string twin = StampChecksums(Replaced(
        Replaced(kExample, "5f0790067509a830e0af562da72b1f19", "@MD5@"),
        "\"url\": \"https://example.com/\"\n         }",
        "\"url\": \"https://example.com/\"\n         }, {\"guid\": "
        "\"00000000-0000-4000-8000-000000000005\", \"id\": \"4\", \"name\": \"Twin\", \"type\": "
        "\"url\", \"url\": \"https://twin.example/\"}"));
    const struct Case {
        const char* what;
        std::string text;
        bool kept;
    } kCases[] = {
        {"as the browser writes it", kExample, true},
        {"in a form of its own", compact, true},
        {"without checksum: one is added", ExampleWithoutChecksum(), false},
        {"its checksum in capitals",
         Replaced(kExample, "5f0790067509a830e0af562da72b1f19", "5F8490453F9346235B5D8AE9CE03DF85"),
         false},
        {"an id held twice", twin, false},
    };
    for (const Case& c : kCases) {
        // Written by the run that read it, and by a run that did not.
        for (const bool sameRun : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (sameRun ? ", same run" : ", another run"));
            TempFolder folder;
            const std::string path = folder.Write("Bookmarks", c.text);
            BookmarkNode tree;
            FakeRun run(&tree);
            FakeRun other(&tree);
            ASSERT_TRUE(ReadChromiumFile(path, tree, run));
            ASSERT_TRUE(SaveChromiumFile(path, tree, sameRun ? run : other));
            const std::string written = folder.Read("Bookmarks");
            // Kept texts come back byte for byte; the others must equal what the writer formats
            // from the same tree and text, so a save writes exactly that output.
            EXPECT_EQ(written, c.kept
                                   ? c.text
                                   : *chromium_file_internal::FormatChromium(tree, c.text, kNow));
            BookmarkNode again;
            EXPECT_TRUE(Parse(written, again));
        }
    }

    TempFolder folder;
    const std::string path = folder.Write("Bookmarks", compact);
    BookmarkNode tree;
    FakeRun run(&tree);
    ASSERT_TRUE(ReadChromiumFile(path, tree, run));
    // After a rename even the compact file is rewritten in the writer's own form.
    tree.FirstChild()->FirstChild()->SetName("Renamed");
    ASSERT_TRUE(SaveChromiumFile(path, tree, run));
    EXPECT_EQ(folder.Read("Bookmarks"),
              *chromium_file_internal::FormatChromium(tree, compact, kNow));
}

// A run writes the file it read from what that reading parsed, unless the file changed since.
TEST(ChromiumFileTest, WriteAfterReadBuildsOnWhatTheFileHoldsAtTheWrite) {
    // Both edits keep the file's length: the UUID's last digits change, and ten checksum digits
    // become zeros.
    const std::string otherGuid = Replaced(kExample, "000000000004", "000000000005");
    const std::string badChecksum = Replaced(kExample, "5f07900675", "0000000000");
    struct Case {
        const char* what;
        std::string atWrite;  // the file when the run writes (empty: removed)
        bool written;
        std::string expected;  // the file afterwards (empty: a new file of the tree)
    } kCases[] = {
        {"unchanged: written back byte for byte", kExample, true, kExample},
        {"a UUID changed, the size not", otherGuid, true, otherGuid},
        {"a checksum broken, the size not", badChecksum, false, badChecksum},
        {"removed: created anew", "", true, ""},
    };
    for (const Case& c : kCases) {
        TempFolder folder;
        const std::string path = folder.Write("Bookmarks", kExample);
        BookmarkNode tree;
        FakeRun run(&tree);
        ASSERT_TRUE(ReadChromiumFile(path, tree, run)) << c.what;
        // An empty atWrite stands for the file being removed between the read and the write.
        if (c.atWrite.empty()) {
            ASSERT_TRUE(RemoveFile(path));
        } else {
            folder.Write("Bookmarks", c.atWrite);
        }
        // After the UUID change the save succeeds and the file keeps the new UUID, since the save
        // builds on the text on disk; after the checksum change it refuses and writes nothing.
        EXPECT_EQ(SaveChromiumFile(path, tree, run), c.written) << c.what;
        // A file created anew has random UUIDs, so only its outline is compared with the tree.
        if (c.expected.empty()) {
            BookmarkNode again;
            ASSERT_TRUE(Parse(folder.Read("Bookmarks"), again)) << c.what;
            EXPECT_EQ(Outline(again), Outline(tree)) << c.what;
        } else {
            EXPECT_EQ(folder.Read("Bookmarks"), c.expected) << c.what;
        }
    }
}

}  // namespace
