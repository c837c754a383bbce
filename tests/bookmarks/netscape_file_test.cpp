// Tests of the Netscape bookmark file: line splitting, the line scanner, the reader and the writer.
#include "bookmarks/netscape_file.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_node.h"
#include "support/bookmark_trees.h"

using testing_trees::Add;
using testing_trees::Children;
using testing_trees::Describe;
using testing_trees::FakeRun;
using testing_trees::SameTree;

namespace {

constexpr std::string_view kHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n"
    "     It will be read and overwritten.\n"
    "     DO NOT EDIT! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "\n"
    "<DL><p>\n";

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVONEST_TEST_DATA) + "/netscape/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a whole file's text into `root` the way the file loader does.
bool ReadText(std::string_view text, BookmarkNode& root, const BookmarkRun& run) {
    const std::vector<std::string_view> lines = SplitLines(text);
    size_t index = 0;
    return ReadNetscape(lines, index, root, run);
}

bool ReadText(std::string_view text, BookmarkNode& root) {
    FakeRun run(&root);
    return ReadText(text, root, run);
}

std::vector<std::string> Names(const BookmarkNode& parent) {
    std::vector<std::string> names;
    for (const BookmarkNode* child : Children(parent)) {
        names.push_back(child->name);
    }
    return names;
}

// A run that is asked to stop once it has been polled `allowedPolls` times.
class StopAfterRun : public FakeRun {
public:
    explicit StopAfterRun(int allowedPolls) : allowedPolls(allowedPolls) {}
    bool StopRequested() const override { return ++polls > allowedPolls; }

    int allowedPolls;
    mutable int polls = 0;
};

TEST(NetscapeSplitLinesTest, SplitsAtLineFeedsOnly) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> lines;
    } const kCases[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a\r", "b\r", ""}},
        {"\n\n", {"", "", ""}},
        {"a\rb", {"a\rb"}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << c.text;
    }
}

TEST(NetscapeParseLineTest, ScansElementsAsTheBrowsersWriteThem) {
    struct Case {
        const char* label;
        std::string line;
        NodeKind kind;  // None: the line holds no element
        std::string name;
        std::string url;
        std::string feedUrl;
        int32_t addDate;
        std::string mozillaTags;
    } const kCases[] = {
        {"link with entities and an unknown attribute",
         R"(<DT><A HREF="a?x=1&amp;y=2" ADD_DATE="1000" ID="rdf:#$1">Tom &amp; Jerry</A>)",
         NodeKind::NewLink, "Tom &amp; Jerry", "a?x=1&y=2", "", 1000, R"(ID="rdf:#$1")"},
        {"toolbar folder", R"(<DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Personal Toolbar</H3>)",
         NodeKind::ToolbarFolder, "Personal Toolbar", "", "", 0, ""},
        {"toolbar attribute with another value",
         R"(<DT><H3 PERSONAL_TOOLBAR_FOLDER="false">F</H3>)", NodeKind::NewFolder, "F", "", "", 0,
         R"(PERSONAL_TOOLBAR_FOLDER="false")"},
        {"feed", R"(<DT><A HREF="http://s/" FEEDURL="http://s/rss">News</A>)", NodeKind::NewFeed,
         "News", "http://s/", "http://s/rss", 0, ""},
        {"folder with a feed address stays a folder", R"(<DT><H3 FEEDURL="http://s/rss">Live</H3>)",
         NodeKind::NewFolder, "Live", "", "http://s/rss", 0, ""},
        {"lower-case element and attribute names", R"(<dt><a href="u" add_date="7">x</a>)",
         NodeKind::NewLink, "x", "u", "", 7, ""},
        {"lower-case folder element", "<dt><h3>f</h3>", NodeKind::NewFolder, "f", "", "", 0, ""},
        {"title without a following <", R"(<DT><A HREF="u">Unfinished)", NodeKind::NewLink, "", "u",
         "", 0, ""},
        {"title ends at the first <", R"(<DT><A HREF="u">bold <b>x</b></A>)", NodeKind::NewLink,
         "bold ", "u", "", 0, ""},
        {"attributes without quoted values", "<DT><A HREF=u FOLDED>T</A>", NodeKind::NewLink, "T",
         "", "", 0, "HREF=u FOLDED"},
        {"tabs belong to attribute names and titles", "<DT><A\tHREF=\"u\">a\tb</A>",
         NodeKind::NewLink, "a\tb", "", "", 0, "\tHREF=\"u\""},
        {"values keep blanks and >", R"(<DT><A HREF="a b>c" ADD_DATE=" 12x">T</A>)",
         NodeKind::NewLink, "T", "a b>c", "", 12, ""},
        {"quote entity decoded in the address, kept in the title",
         R"(<A HREF="say &quot;hi&quot;">&quot;Hi&quot;</A>)", NodeKind::NewLink, "&quot;Hi&quot;",
         "say \"hi\"", "", 0, ""},
        {"H3 without < right before it", "<DT> H3>x</H3>", NodeKind::None, "", "", "", 0, ""},
        {"H3 right after the < that ends a title", R"(<DT><A HREF="u">T<H3>F</H3>)",
         NodeKind::NewLink, "F", "u", "", 0, ""},
        {"A right after the < that ends a title", R"(<DT><H3 ADD_DATE="5">F<A HREF="u">L</A>)",
         NodeKind::NewFolder, "F", "", "", 5, ""},
        {"a title stays in the value buffer", R"(<A>T<<AHREF="u">X<)", NodeKind::NewLink, "X", "Tu",
         "", 0, ""},
        {"pieces gather until a blank", R"(<A HREF="u"X="v">T</A>)", NodeKind::NewLink, "T", "", "",
         0, R"(HREFX="uv")"},
        {"a blank empties the value without a name", R"(<A ="v" HREF="u">T</A>)", NodeKind::NewLink,
         "T", "u", "", 0, ""},
        {"doctype line", "<!DOCTYPE NETSCAPE-Bookmark-file-1>", NodeKind::None, "", "", "", 0, ""},
        {"meta line", R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">)",
         NodeKind::None, "", "", "", 0, ""},
        {"title line", "<TITLE>Bookmarks</TITLE>", NodeKind::None, "", "", "", 0, ""},
        {"heading line", R"(<H1 LAST_MODIFIED="1">Bookmarks</H1>)", NodeKind::None, "", "", "", 0,
         ""},
        {"comment line", "<!-- This is an automatically generated file.", NodeKind::None, "", "",
         "", 0, ""},
        {"description line", "<DD>About <b>this</b>", NodeKind::None, "", "", "", 0, ""},
        {"empty line", "", NodeKind::None, "", "", "", 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Left-overs of a previous line must not survive the reset.
        BookmarkNode node;
        node.kind = NodeKind::Folder;
        node.name = node.url = node.feedUrl = node.mozillaTags = node.description = "stale";
        node.addDate = 99;

        EXPECT_EQ(ParseNetscapeLine(node, c.line), c.kind != NodeKind::None);
        EXPECT_EQ(node.kind, c.kind);
        EXPECT_EQ(node.name, c.name);
        EXPECT_EQ(node.url, c.url);
        EXPECT_EQ(node.feedUrl, c.feedUrl);
        EXPECT_EQ(node.addDate, c.addDate);
        EXPECT_EQ(node.mozillaTags, c.mozillaTags);
        EXPECT_EQ(node.description, "");
    }
}

TEST(NetscapeReadTest, TakesTheDescriptionFromTheStartOfTheNextLine) {
    struct Case {
        const char* label;
        std::string_view nextLine;
        std::string_view description;
    } const kCases[] = {
        {"upper case", "<DD>Plain", "Plain"},
        {"lower case", "<dd>lower", "lower"},
        {"mixed case", "<dD>Mixed", "Mixed"},
        {"tag ending at the eighth character", "    <DD>Indented", "Indented"},
        {"tag beyond the eighth character", "     <DD>Too far", ""},
        {"trailing CR kept", "<DD>Windows\r", "Windows\r"},
        {"text after the first >", "a><DD>b", "<DD>b"},
        {"empty description", "<DD>", ""},
        {"no tag", "Just text", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        BookmarkNode root;
        const std::vector<std::string_view> lines = {R"(<DT><A HREF="u">L</A>)", c.nextLine};
        size_t index = 0;
        FakeRun run(&root);
        ASSERT_TRUE(ReadNetscape(lines, index, root, run));
        ASSERT_NE(root.FirstChild(), nullptr);
        EXPECT_EQ(root.FirstChild()->description, c.description);
        EXPECT_EQ(root.FirstChild()->NextSibling(), nullptr);
    }
}

TEST(NetscapeReadTest, DescriptionLineReplacesADescriptionAttribute) {
    BookmarkNode root;
    ASSERT_TRUE(
        ReadText("<DT><A HREF=\"u\" DESCRIPTION=\"attr\">L</A>\n"
                 "<DT><A HREF=\"v\" DESCRIPTION=\"attr\">M</A>\n<DD>line",
                 root));
    auto children = Children(root);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->description, "");
    EXPECT_EQ(children[1]->description, "line");
}

TEST(NetscapeReadTest, ListLinesDecideWhereFoldersEnd) {
    // Line by line: a list start with an element loses the element, also after a list end; an
    // element followed by a list end closes the folder unread; a folder without a list takes
    // what follows up to the next list end.
    const std::string text =
        "<DT><H3>F</H3>\n"
        "<dl><p>\n"
        "<DL><p><DT><A HREF=\"lost\">Lost</A>\n"
        "<DT><A HREF=\"a\">A</A>\n"
        "</DL><DL><p><DT><A HREF=\"lost too\">Lost too</A>\n"
        "<DT><A HREF=\"unread\">Unread</A></dL><p>\n"
        "<DT><H3>No list</H3>\n"
        "<DT><A HREF=\"b\">B</A>\n"
        "</DL><p>\n"
        "<DT><A HREF=\"c\">C</A>\n"
        "</DL><p>\n"
        "<DT><A HREF=\"after\">After the end</A>\n";
    BookmarkNode root;
    const std::vector<std::string_view> lines = SplitLines(text);
    size_t index = 0;
    FakeRun run(&root);
    ASSERT_TRUE(ReadNetscape(lines, index, root, run));
    EXPECT_EQ(index, 10u) << "the reader stops on the line that ends its folder";

    auto top = Children(root);
    ASSERT_EQ(Names(root), (std::vector<std::string>{"F", "No list", "C"})) << Describe(root);
    EXPECT_EQ(Names(*top[0]), std::vector<std::string>{"A"});
    EXPECT_EQ(Names(*top[1]), std::vector<std::string>{"B"});
}

TEST(NetscapeReadTest, MergesDuplicatesInsteadOfAppending) {
    BookmarkNode root;
    ASSERT_TRUE(
        ReadText("<DT><A HREF=\"http://x/\">X</A>\n"
                 "<DT><A HREF=\"HTTP://X/\">X again</A>\n"
                 "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"1\">1</A>\n</DL><p>\n"
                 "<DT><H3>f</H3>\n<DL><p>\n<DT><A HREF=\"2\">2</A>\n</DL><p>\n",
                 root));
    auto top = Children(root);
    ASSERT_EQ(top.size(), 2u) << Describe(root);
    EXPECT_EQ(top[0]->seenCount, 2);
    EXPECT_EQ(Names(*top[1]), (std::vector<std::string>{"1", "2"}));
}

TEST(NetscapeReadTest, StopRequestEndsTheReadAndKeepsWhatWasMerged) {
    const std::string text =
        "<DT><A HREF=\"1\">One</A>\n"
        "<DT><H3>F</H3>\n"
        "<DL><p>\n"
        "<DT><A HREF=\"2\">Two</A>\n"
        "</DL><p>\n"
        "<DT><A HREF=\"3\">Three</A>\n";
    {
        BookmarkNode root;
        StopAfterRun run(0);
        EXPECT_FALSE(ReadText(text, root, run));
        EXPECT_EQ(root.FirstChild(), nullptr);
    }
    {
        // Polled once per line: the fifth poll, on the list end, is the one that stops.
        BookmarkNode root;
        StopAfterRun run(4);
        EXPECT_FALSE(ReadText(text, root, run));
        auto top = Children(root);
        ASSERT_EQ(Names(root), (std::vector<std::string>{"One", "F"}));
        EXPECT_EQ(Names(*top[1]), std::vector<std::string>{"Two"});
    }
}

TEST(NetscapeReadTest, ReadsFirefoxExport) {
    const std::string text = ReadFixture("firefox_export.html");
    ASSERT_FALSE(text.empty());
    BookmarkNode root;
    ASSERT_TRUE(ReadText(text, root));

    auto top = Children(root);
    ASSERT_EQ(top.size(), 4u) << Describe(root);
    const BookmarkNode& toolbar = *top[0];
    EXPECT_EQ(toolbar.kind, NodeKind::ToolbarFolder);
    EXPECT_EQ(toolbar.name, "Bookmarks Toolbar Folder");
    EXPECT_EQ(toolbar.lastModified, 1152184510);
    EXPECT_EQ(toolbar.mozillaTags, "ID=\"rdf:#$FvPhC3\"");
    EXPECT_EQ(toolbar.description,
              "Add bookmarks to this folder to see them displayed on the Bookmarks Toolbar\r");

    auto inToolbar = Children(toolbar);
    ASSERT_EQ(inToolbar.size(), 2u);
    EXPECT_EQ(inToolbar[0]->kind, NodeKind::NewLink);
    EXPECT_EQ(inToolbar[0]->mozillaTags, "LAST_CHARSET=\"UTF-8\" ID=\"rdf:#$GvPhC3\"");
    EXPECT_EQ(inToolbar[1]->kind, NodeKind::NewFeed);
    EXPECT_EQ(inToolbar[1]->feedUrl, "http://news.example.org/rss.xml?lang=en&n=10");

    const BookmarkNode& reference = *top[1];
    EXPECT_EQ(reference.kind, NodeKind::NewFolder);
    auto inReference = Children(reference);
    ASSERT_EQ(Names(reference), (std::vector<std::string>{"Dictionary &amp; Thesaurus",
                                                          "Maps &lt;old&gt;", "Empty"}));
    const BookmarkNode& dictionary = *inReference[0];
    EXPECT_EQ(dictionary.url, "http://dict.example.com/?q=%s&src=bm");
    EXPECT_EQ(dictionary.shortcutUrl, "dict");
    EXPECT_EQ(dictionary.lastVisit, 1152190000);
    EXPECT_EQ(dictionary.lastModified, 1152184404);
    EXPECT_EQ(dictionary.description,
              "Look up a word: type &quot;dict word&quot; in the address bar\r");
    EXPECT_EQ(Names(*inReference[1]), std::vector<std::string>{"Street maps"});
    EXPECT_EQ(inReference[2]->FirstChild(), nullptr);
    EXPECT_EQ(inReference[2]->mozillaTags, "FOLDED ID=\"rdf:#$52iCK1\"");

    EXPECT_EQ(top[2]->name, "Tom &amp; Jerry");
    EXPECT_EQ(top[2]->url, "http://www.example.com/a?x=1&y=2");
    EXPECT_EQ(top[3]->description, "two words\r");
}

TEST(NetscapeReadTest, RepairsBrokenFile) {
    const std::string text = ReadFixture("broken.html");
    ASSERT_FALSE(text.empty());
    BookmarkNode root;
    ASSERT_TRUE(ReadText(text, root));

    auto top = Children(root);
    ASSERT_EQ(Names(root),
              (std::vector<std::string>{"One", "No list", "Cut short", "Six", "Unclosed"}))
        << Describe(root);
    EXPECT_EQ(top[0]->seenCount, 2);
    auto noList = Children(*top[1]);
    ASSERT_EQ(Names(*top[1]), (std::vector<std::string>{"Two", "Three"}));
    EXPECT_EQ(noList[1]->url, "");
    EXPECT_EQ(noList[1]->mozillaTags, "HREF=http://three.example/ FOLDED");
    auto cutShort = Children(*top[2]);
    ASSERT_EQ(cutShort.size(), 1u);
    EXPECT_EQ(cutShort[0]->url, "http://four.example/");
    EXPECT_EQ(cutShort[0]->name, "");
    EXPECT_EQ(Names(*top[4]), std::vector<std::string>{"Seven"});
}

TEST(NetscapeReadTest, NestingBeyondTheDepthLimitLandsInTheDeepestFolder) {
    // Every level holds a link and the next folder; the same names keep the capped tree small.
    constexpr int kLevels = 100000;
    std::string text(kHeader);
    for (int level = 1; level <= kLevels; ++level) {
        text += "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"u\">L</A>\n";
    }
    text += "<DT><A HREF=\"deep\">Deep</A>\n";
    for (int level = 1; level <= kLevels; ++level) {
        text += "</DL><p>\n";
    }
    text += "<DT><A HREF=\"after\">After</A>\n</DL><p>\n";

    BookmarkNode root;
    ASSERT_TRUE(ReadText(text, root));
    ASSERT_EQ(Names(root), (std::vector<std::string>{"F", "After"})) << "list ends miscounted";

    const BookmarkNode* folder = root.FirstChild();
    for (int depth = 1; depth < kMaxFolderDepth; ++depth) {
        SCOPED_TRACE(depth);
        auto children = Children(*folder);
        ASSERT_EQ(children.size(), 2u);
        ASSERT_EQ(children[0]->seenCount, 1);
        folder = children[1];
        ASSERT_EQ(folder->name, "F");
    }
    // The deepest folder takes the folders below it, merged and empty, and everything in them.
    auto deepest = Children(*folder);
    ASSERT_EQ(Names(*folder), (std::vector<std::string>{"L", "F", "Deep"}));
    EXPECT_EQ(deepest[0]->seenCount, kLevels - kMaxFolderDepth + 1);
    EXPECT_EQ(deepest[1]->seenCount, kLevels - kMaxFolderDepth);
    EXPECT_EQ(deepest[1]->FirstChild(), nullptr);

    // A capped tree writes a file that reads back into the same shape.
    const std::string written = FormatNetscape(root);
    BookmarkNode again;
    ASSERT_TRUE(ReadText(written, again));
    EXPECT_EQ(FormatNetscape(again), written);
}

TEST(NetscapeWriteTest, WritesTheFileByteForByte) {
    BookmarkNode root;
    BookmarkNode* link = Add(root, NodeKind::Link, "A &amp; B", "x?a=1&b=2");
    link->addDate = 10;
    link->lastVisit = 20;
    link->lastModified = 30;
    link->shortcutUrl = "kw";
    link->mozillaTags = "ID=\"1\" \t ";
    link->description = "Desc\r";
    link->ieName = "Not written";
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Links");
    toolbar->lastModified = 5;
    toolbar->addDate = -5;
    Add(*toolbar, NodeKind::NewLink, "In bar", "http://bar/");
    Add(*toolbar, NodeKind::Folder, "Empty");
    BookmarkNode* feed = Add(root, NodeKind::Feed, "News", "http://n/");
    feed->feedUrl = "http://n/rss";
    BookmarkNode* liveFolder = Add(root, NodeKind::NewFolder, "Live");
    liveFolder->feedUrl = "http://l/rss";

    const std::string expected =
        std::string(kHeader) +
        "    <DT><A HREF=\"x?a=1&b=2\" ADD_DATE=\"10\" LAST_VISIT=\"20\" LAST_MODIFIED=\"30\""
        " SHORTCUTURL=\"kw\" ID=\"1\">A &amp; B</A>\n"
        "<DD>Desc\r\n"
        "    <DT><H3 LAST_MODIFIED=\"5\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar "
        "Folder</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"http://bar/\">In bar</A>\n"
        "        <DT><H3>Empty</H3>\n"
        "        <DL><p>\n"
        "        </DL><p>\n"
        "    </DL><p>\n"
        "    <DT><A HREF=\"http://n/\" FEEDURL=\"http://n/rss\">News</A>\n"
        "    <DT><H3 FEEDURL=\"http://l/rss\">Live</H3>\n"
        "    <DL><p>\n"
        "    </DL><p>\n"
        "</DL><p>\n";
    EXPECT_EQ(FormatNetscape(root), expected);
    EXPECT_EQ(link->mozillaTags, "ID=\"1\"");
}

TEST(NetscapeWriteTest, EmptyTreeGivesHeaderAndListEnd) {
    BookmarkNode root;
    EXPECT_EQ(FormatNetscape(root), std::string(kHeader) + "</DL><p>\n");
}

TEST(NetscapeRoundTripTest, FirefoxExportReadsBackUnchanged) {
    BookmarkNode first;
    ASSERT_TRUE(ReadText(ReadFixture("firefox_export.html"), first));
    ASSERT_NE(first.FirstChild(), nullptr);
    const std::string written = FormatNetscape(first);

    BookmarkNode second;
    ASSERT_TRUE(ReadText(written, second));
    EXPECT_TRUE(SameTree(first, second));
    EXPECT_EQ(FormatNetscape(second), written);
}

TEST(NetscapeRoundTripTest, DoubleQuotesInAttributeValuesSurvive) {
    BookmarkNode root;
    BookmarkNode* link = Add(root, NodeKind::NewFeed, "Quoted", "http://q/?s=\"a b\"");
    link->feedUrl = "http://q/rss?\"x\"";
    // The keyword is held as read, so its quote comes back as the entity, but it must not end
    // the value early and spill into other attributes.
    link->shortcutUrl = "k\"w x=\"y";
    Add(root, NodeKind::NewLink, "Entity text", "a&amp;b");

    const std::string written = FormatNetscape(root);
    EXPECT_NE(written.find("HREF=\"http://q/?s=&quot;a b&quot;\""), std::string::npos) << written;

    BookmarkNode again;
    ASSERT_TRUE(ReadText(written, again));
    auto children = Children(again);
    ASSERT_EQ(children.size(), 2u) << Describe(again);
    EXPECT_EQ(children[0]->url, "http://q/?s=\"a b\"");
    EXPECT_EQ(children[0]->feedUrl, "http://q/rss?\"x\"");
    EXPECT_EQ(children[0]->shortcutUrl, "k&quot;w x=&quot;y");
    EXPECT_EQ(children[0]->mozillaTags, "");
    EXPECT_EQ(children[0]->name, "Quoted");
    EXPECT_EQ(children[1]->url, "a&b");
}

TEST(NetscapeRoundTripTest, KeepsAnyByteValue) {
    using namespace std::string_literals;
    BookmarkNode root;
    BookmarkNode* folder = Add(root, NodeKind::NewFolder, "\xff\xfe folder\x01"s);
    BookmarkNode* link = Add(*folder, NodeKind::NewLink, "a\0b\xc3\x28"s, "http://x/\0\x80\xff"s);
    link->description = "\0desc\xe2\x82"s;
    link->mozillaTags = "DATA=\"\x00\xc0\xaf\""s;

    BookmarkNode again;
    ASSERT_TRUE(ReadText(FormatNetscape(root), again));
    EXPECT_TRUE(SameTree(root, again));
}

}  // namespace
