// Tests of the Netscape bookmark file: the element scanner, the reader and the writer.
#include "bookmarks/netscape_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "support/bookmark_trees.h"
#include "support/temp_folder.h"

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

bool ReadText(std::string_view text, BookmarkNode& root) {
    FakeRun run(&root);
    return ReadNetscape(text, root, run);
}

std::vector<std::string> Names(const BookmarkNode& parent) {
    std::vector<std::string> names;
    for (const BookmarkNode* child : Children(parent)) {
        names.push_back(child->Name());
    }
    return names;
}

// A run that is asked to stop once it has been polled `allowedPolls` times. It notes polls from
// any thread but the one that made it.
class StopAfterRun : public FakeRun {
public:
    explicit StopAfterRun(int allowedPolls) : allowedPolls(allowedPolls) {}
    bool StopRequested() const override {
        polledElsewhere = polledElsewhere || std::this_thread::get_id() != owner;
        return ++polls > allowedPolls;
    }

    int allowedPolls;
    mutable int polls = 0;
    mutable bool polledElsewhere = false;
    std::thread::id owner = std::this_thread::get_id();
};

// A file of `entries` entries, big enough to be parsed in a thread of its own: folders three
// deep, some named alike and some without a list, links whose addresses recur (merged), with
// descriptions and escaped titles, rules and stray descriptions between them.
std::string BigFile(int entries) {
    std::string text(kHeader);
    int depth = 0;
    for (int i = 0; i < entries; ++i) {
        const std::string number = std::to_string(i);
        if (i % 40 == 0 && depth < 3) {
            text += "<DT><H3 ADD_DATE=\"" + number + "\">Folder " + std::to_string(i % 7) +
                    "</H3>\n<DD>About folder " + number + "\n<DL><p>\n";
            ++depth;
        } else if (i % 40 == 39 && depth > 0) {
            text += "</DL><p>\n";
            --depth;
        } else if (i % 97 == 0) {
            text += "<DT><H3>Empty " + number + "</H3>\n<HR>\n<DD>stray <b>text</b>\n";
        } else {
            text += "<DT><A HREF=\"http://site" + std::to_string(i % 701) +
                    ".example/page?q=" + number + "&amp;x=1\" ADD_DATE=\"" + number +
                    "\" LAST_MODIFIED=\"" + std::to_string(i % 13) +
                    "\" ICON=\"data:image/png;base64,iVBORw0KGgo=\">Title &amp; &lt;" +
                    std::to_string(i % 11) + "&gt;</A>\n";
            if (i % 5 == 0) {
                text += "<DD>A note on " + number + "\nover two lines\n";
            }
        }
    }
    for (; depth > 0; --depth) {
        text += "</DL><p>\n";
    }
    return text + "</DL><p>\n";
}

TEST(NetscapeReadTest, ReadsAnyLineEndAndAFileOnOneLine) {
    // Each variant must give the tree of the plain LF file, descriptions included.
    const std::string lines[] = {
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>",
        "<DL><p>",
        "    <DT><H3 ADD_DATE=\"1\">Folder</H3>",
        "<DD>About the folder",
        "    <DL><p>",
        "        <DT><A HREF=\"http://a.example/\">A</A>",
        "<DD>first line",
        "second line",
        "    </DL><p>",
        "    <DT><A HREF=\"http://b.example/\">B</A>",
        "</DL><p>",
    };
    auto joined = [&](const std::string& lineEnd) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + lineEnd;
        }
        return text;
    };
    BookmarkNode expected;
    ASSERT_TRUE(ReadText(joined("\n"), expected));
    const std::string tree = Describe(expected);
    ASSERT_EQ(tree,
              "5 name=[Folder] url=[] desc=[About the folder] dates=1/0/0 seen=1\n"
              "  4 name=[A] url=[http://a.example/] desc=[first line\nsecond line] seen=1\n"
              "4 name=[B] url=[http://b.example/] ie=[B] seen=1\n");

    struct Case {
        const char* label;
        std::string lineEnd;
        std::string description;  // of A: its line end is kept inside it
    } const kCases[] = {
        {"CR LF", "\r\n", "first line\r\nsecond line"},
        {"CR alone", "\r", "first line\rsecond line"},
        {"one line", "", "first linesecond line"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        BookmarkNode root;
        ASSERT_TRUE(ReadText(joined(c.lineEnd), root));
        const std::string_view plain = "first line\nsecond line";
        std::string want = tree;
        want.replace(want.find(plain), plain.size(), c.description);
        EXPECT_EQ(Describe(root), want);
    }
}

TEST(NetscapeReadTest, ReadsTheSameTreeWhateverTheLayout) {
    // A classic Mac file (CR alone) and the same file on one line read as the file with LF.
    BookmarkNode expected;
    std::string text = ReadFixture("mac_line_ends.html");
    ASSERT_FALSE(text.empty());
    std::replace(text.begin(), text.end(), '\r', '\n');
    ASSERT_TRUE(ReadText(text, expected));
    ASSERT_EQ(Describe(expected),
              "3 name=[Bookmarks Toolbar Folder] url=[] dates=1000/0/0 seen=1\n"
              "  4 name=[Start] url=[http://start.example/] dates=1001/0/0 seen=1\n"
              "5 name=[Mac] url=[] desc=[Things for the Mac] ie=[Mac] dates=1002/0/0 seen=1\n"
              "  4 name=[Mac news] url=[http://mac.example/] desc=[Daily] dates=1003/0/0 seen=1\n"
              "  4 name=[Apple] url=[http://apple.example/] ie=[Apple] seen=1\n"
              "4 name=[Last] url=[http://last.example/] ie=[Last] seen=1\n");
    for (const char* fixture : {"mac_line_ends.html", "one_line.html"}) {
        SCOPED_TRACE(fixture);
        BookmarkNode root;
        ASSERT_TRUE(ReadText(ReadFixture(fixture), root));
        EXPECT_TRUE(SameTree(expected, root));
    }
}

TEST(NetscapeReadTest, ATextWithoutAnyElementIsAFailedRead) {
    struct Case {
        const char* label;
        std::string text;
        bool read;
    } const kCases[] = {
        {"another browser's format", ReadFixture("not_bookmarks.json"), false},
        {"plain text", "Bookmarks\nnone here\n", false},
        {"a page without links", "<HTML><BODY><P>Hello</P></BODY></HTML>", false},
        {"an empty file", "", true},
        {"white space only", " \r\n\t\n", true},
        {"a bookmark file without bookmarks",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL><p>\n", true},
        {"a file without its list", "<DT><A HREF=\"u\">Only</A>", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        BookmarkNode root;
        EXPECT_EQ(ReadText(c.text, root), c.read);
    }
}

TEST(NetscapeParseElementTest, ScansElementsAsTheBrowsersWriteThem) {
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
        {"toolbar folder, named as the writer names it",
         R"(<DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Personal Toolbar</H3>)", NodeKind::ToolbarFolder,
         "Bookmarks Toolbar Folder", "", "", 0, ""},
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
        {"title without its end tag runs to the end", "<DT><A HREF=\"u\">Unfinished \r\n",
         NodeKind::NewLink, "Unfinished", "u", "", 0, ""},
        {"markup in a title is text, held escaped", R"(<DT><A HREF="u">bold <b>x</b></A>)",
         NodeKind::NewLink, "bold &lt;b&gt;x&lt;/b&gt;", "u", "", 0, ""},
        {"a title starting with <", R"(<DT><A HREF="u"><b>Bold</b> x</A>)", NodeKind::NewLink,
         "&lt;b&gt;Bold&lt;/b&gt; x", "u", "", 0, ""},
        {"bare quotes and >, entities kept", R"(<DT><A HREF="u">"a" > b &amp; c &lt;d</A>)",
         NodeKind::NewLink, "&quot;a&quot; &gt; b &amp; c &lt;d", "u", "", 0, ""},
        {"a title over two lines", "<DT><A HREF=\"u\">two\nlines </a >", NodeKind::NewLink,
         "two\nlines ", "u", "", 0, ""},
        {"an end tag in another letter case", R"(<dt><h3>F</H3>)", NodeKind::NewFolder, "F", "", "",
         0, ""},
        {"attributes without quoted values", "<DT><A HREF=u FOLDED>T</A>", NodeKind::NewLink, "T",
         "", "", 0, "HREF=u FOLDED"},
        {"tabs belong to attribute names and titles", "<DT><A\tHREF=\"u\">a\tb</A>",
         NodeKind::NewLink, "a\tb", "", "", 0, "\tHREF=\"u\""},
        {"but do not end them", "<DT><A X\t ID\t=\"1\" FEEDURL\t\t>T</A>", NodeKind::NewLink, "T",
         "", "", 0, "X ID=\"1\""},
        {"values keep blanks and >", R"(<DT><A HREF="a b>c" ADD_DATE=" 12x">T</A>)",
         NodeKind::NewLink, "T", "a b>c", "", 12, ""},
        {"quote entity decoded in the address, kept in the title",
         R"(<A HREF="say &quot;hi&quot;">&quot;Hi&quot;</A>)", NodeKind::NewLink, "&quot;Hi&quot;",
         "say \"hi\"", "", 0, ""},
        {"H3 without < right before it", "<DT> H3>x</H3>", NodeKind::None, "", "", "", 0, ""},
        {"a folder element ends a title without end tag", R"(<DT><A HREF="u">T<H3>F</H3>)",
         NodeKind::NewLink, "T", "u", "", 0, ""},
        {"a link element ends a title without end tag",
         R"(<DT><H3 ADD_DATE="5">F<A HREF="u">L</A>)", NodeKind::NewFolder, "F", "", "", 5, ""},
        {"an item ends a title without end tag", "<DT><A HREF=\"u\">T \n<DT><A HREF=\"v\">V</A>",
         NodeKind::NewLink, "T", "u", "", 0, ""},
        {"other tags are not elements", R"(<ABBR>T</ABBR><H30>x</H30><Address>y)", NodeKind::None,
         "", "", "", 0, ""},
        {"an element without attributes", R"(<A>T<<AHREF="u">X<)", NodeKind::NewLink,
         "T&lt;&lt;AHREF=&quot;u&quot;&gt;X&lt;", "", "", 0, ""},
        {"a start tag ends with its line", "<DT><A HREF=\"u\" FOLDED\r>T</A>", NodeKind::NewLink,
         "", "u", "", 0, "FOLDED"},
        {"a value left open ends the start tag", R"(<DT><A HREF="u" ID="open>T</A>)",
         NodeKind::NewLink, "", "u", "", 0, ""},
        {"attributes of the Bookset file are kept as they stand",
         R"(<DT><H3 NAME="n" IENAME="i" MOZILLATAGS="m" DESCRIPTION="d" ID="x">T</H3>)",
         NodeKind::NewFolder, "T", "", "", 0,
         R"(NAME="n" IENAME="i" MOZILLATAGS="m" DESCRIPTION="d" ID="x")"},
        {"a date before 1970 is unknown", R"(<DT><A HREF="u" ADD_DATE="-5">T</A>)",
         NodeKind::NewLink, "T", "u", "", 0, ""},
        {"a closing quote ends an attribute", R"(<A HREF="u"X="v"Y=="w""z">T</A>)",
         NodeKind::NewLink, "T", "u", "", 0, R"(X="v" Y=="w" "z")"},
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
        node.SetKind(NodeKind::Folder);
        for (auto set :
             {&BookmarkNode::SetName, &BookmarkNode::SetUrl, &BookmarkNode::SetFeedUrl}) {
            (node.*set)("stale");
        }
        node.mozillaTags = node.description = "stale";
        node.addDate = 99;

        EXPECT_EQ(ParseNetscapeElement(node, c.line), c.kind != NodeKind::None);
        EXPECT_EQ(node.Kind(), c.kind);
        EXPECT_EQ(node.Name(), c.name);
        EXPECT_EQ(node.Url(), c.url);
        EXPECT_EQ(node.FeedUrl(), c.feedUrl);
        EXPECT_EQ(node.addDate, c.addDate);
        EXPECT_EQ(node.mozillaTags, c.mozillaTags);
        EXPECT_EQ(node.description, "");
    }
}

TEST(NetscapeReadTest, TakesTheDescriptionThatFollowsAnElement) {
    struct Case {
        const char* label;
        std::string_view after;  // what follows the link element
        std::string_view description;
        size_t links;  // links read in all
    } const kCases[] = {
        {"upper case", "\n<DD>Plain", "Plain", 1},
        {"lower case", "\n<dd>lower", "lower", 1},
        {"mixed case", "\n<dD>Mixed", "Mixed", 1},
        {"indented by four", "\n    <DD>Indented", "Indented", 1},
        {"indented by twelve", "\n            <DD>Firefox nests", "Firefox nests", 1},
        {"on the element's line", "<DD>Same line", "Same line", 1},
        {"line end and blanks around it dropped", "\n<DD>  Windows \r\n", "Windows", 1},
        {"over several lines", "\n<DD>one\ntwo\r\nthree\n<DT>", "one\ntwo\r\nthree", 1},
        {"starting on the next line", "\n<DD>\n  next line\n", "next line", 1},
        {"ended by its end tag", "<DD>closed</DD> rest", "closed", 1},
        {"a link inside is text",
         "\n<DD>see also <A HREF=\"http://y.example/\">Y</A>\n<DT><A HREF=\"z\">Z</A>",
         "see also <A HREF=\"http://y.example/\">Y</A>", 2},
        {"a folder inside is text", "\n<DD>about <H3>things\n<DT><A HREF=\"z\">Z</A>",
         "about <H3>things", 2},
        {"a line starting with an element ends it", "\n<DD>text\n  <A HREF=\"z\">Z</A>", "text", 2},
        {"a list ends it", "\n<DD>text</DL><DT><A HREF=\"z\">Z</A>", "text", 2},
        {"not right after the element", "\na><DD>b", "", 1},
        {"empty description", "\n<DD>", "", 1},
        {"no tag", "\nJust text", "", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        BookmarkNode root;
        ASSERT_TRUE(ReadText(std::string(R"(<DT><A HREF="u">L</A>)") + std::string(c.after), root));
        ASSERT_NE(root.FirstChild(), nullptr);
        EXPECT_EQ(root.FirstChild()->description, c.description);
        EXPECT_EQ(Children(root).size(), c.links) << Describe(root);
    }
}

TEST(NetscapeReadTest, DescriptionsOfEveryKindAreReadAndWrittenAsToday) {
    BookmarkNode root;
    ASSERT_TRUE(ReadText(ReadFixture("descriptions.html"), root));
    EXPECT_EQ(Describe(root),
              "4 name=[X] url=[http://x.example/] desc=[see also <A "
              "HREF=\"http://y.example/\">Y</A>] seen=1\n"
              "4 name=[Z] url=[http://z.example/] desc=[about <H3>things] ie=[Z] seen=1\n"
              "5 name=[Nested] url=[] desc=[A folder's own description] ie=[Nested] "
              "dates=1700000000/0/1700000001 seen=1\n"
              "  5 name=[Deeper] url=[] desc=[Indented by eight] seen=1\n"
              "    4 name=[Deep] url=[http://deep.example/] desc=[Indented by twelve, as Firefox "
              "writes nested entries] seen=1\n"
              "  4 name=[Lines] url=[http://lines.example/] desc=[A description\nrunning "
              "over\nthree lines] ie=[Lines] seen=1\n"
              "  4 name=[Next line] url=[http://next.example/] desc=[Its text starts on the line "
              "after the tag] ie=[Next line] seen=1\n"
              "  4 name=[Closed] url=[http://closed.example/] desc=[Ended by its end tag] "
              "ie=[Closed] seen=1\n"
              "  4 name=[Before an element] url=[http://before.example/] desc=[Ends where a line "
              "starts with an element] ie=[Before an element] seen=1\n"
              "  4 name=[Bare link] url=[http://bare.example/] ie=[Bare link] seen=1\n");

    // Written as today: one "<DD>" line after the element, without indentation.
    const std::string written = FormatNetscape(root);
    EXPECT_NE(written.find("        <DT><A HREF=\"http://lines.example/\">Lines</A>\n"
                           "<DD>A description\nrunning over\nthree lines\n"
                           "        <DT><A HREF=\"http://next.example/\">"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">"
                           "Nested</H3>\n<DD>A folder's own description\n    <DL><p>\n"),
              std::string::npos)
        << written;
}

TEST(NetscapeReadTest, ADescriptionAttributeIsKeptAsItStands) {
    BookmarkNode root;
    ASSERT_TRUE(
        ReadText("<DT><A HREF=\"u\" DESCRIPTION=\"attr\">L</A>\n"
                 "<DT><A HREF=\"v\" DESCRIPTION=\"attr\">M</A>\n<DD>line",
                 root));
    auto children = Children(root);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->description, "");
    EXPECT_EQ(children[0]->mozillaTags, "DESCRIPTION=\"attr\"");
    EXPECT_EQ(children[1]->description, "line");
    EXPECT_EQ(children[1]->mozillaTags, "DESCRIPTION=\"attr\"");
}

TEST(NetscapeReadTest, ListsDecideWhereFoldersEnd) {
    // Tag by tag: lists and elements sharing a line are all read; a list that opens no folder
    // keeps its items where it stands; a folder without a list is empty; a list end beyond the
    // outermost list ends nothing.
    const std::string text =
        "<DT><H3>F</H3>\n"
        "<dl><p>\n"
        "<DL><p><DT><A HREF=\"inner\">Inner list</A>\n"
        "<DT><A HREF=\"a\">A</A>\n"
        "</DL><DL><p><DT><A HREF=\"after\">After a list end</A>\n"
        "<DT><A HREF=\"before\">Before a list end</A></dL><p>\n"
        "<DT><H3>No list</H3>\n"
        "<DT><A HREF=\"b\">B</A>\n"
        "</DL><p>\n"
        "<DT><A HREF=\"c\">C</A>\n"
        "</DL><p>\n"
        "<DT><A HREF=\"beyond\">Beyond the end</A>\n";
    BookmarkNode root;
    ASSERT_TRUE(ReadText(text, root));
    auto top = Children(root);
    ASSERT_EQ(Names(root), (std::vector<std::string>{"F", "C", "Beyond the end"}))
        << Describe(root);
    auto inF = Children(*top[0]);
    ASSERT_EQ(Names(*top[0]), (std::vector<std::string>{"Inner list", "A", "After a list end",
                                                        "Before a list end", "No list", "B"}));
    EXPECT_EQ(inF[4]->FirstChild(), nullptr);
}

TEST(NetscapeReadTest, AnEmptyFolderWithoutListKeepsItsSiblings) {
    BookmarkNode root;
    ASSERT_TRUE(ReadText(ReadFixture("icab_empty_folders.html"), root));
    EXPECT_EQ(Describe(root),
              "5 name=[Empty] url=[] seen=1\n"
              "4 name=[After an empty folder] url=[http://after-empty.example/] ie=[After an "
              "empty folder] seen=1\n"
              "5 name=[Full] url=[] ie=[Full] seen=1\n"
              "  5 name=[Empty inside] url=[] seen=1\n"
              "  4 name=[Inside] url=[http://inside.example/] ie=[Inside] seen=1\n"
              "5 name=[Empty at the end] url=[] ie=[Empty at the end] seen=1\n"
              "4 name=[Beyond the list's end] url=[http://beyond.example/] ie=[Beyond the list's "
              "end] seen=1\n");
}

TEST(NetscapeReadTest, TitlesWithMarkupKeepTheirTextAndTheirPlace) {
    BookmarkNode root;
    ASSERT_TRUE(ReadText(ReadFixture("markup_titles.html"), root));
    EXPECT_EQ(Describe(root),
              "4 name=[&lt;b&gt;Bold&lt;/b&gt; x] url=[http://bold.example/] seen=1\n"
              "6 name=[Live] url=[http://live.example/] feed=[http://live.example/rss] ie=[Live] "
              "seen=1\n"
              "4 name=[&lt;详解&gt;学习] url=[http://cjk.example/] ie=[详解学习] seen=1\n"
              "6 name=[Second live] url=[http://feed.example/] feed=[http://feed.example/atom] "
              "ie=[Second live] seen=1\n"
              "4 name=[Say &quot;hi&quot; & &lt;wave&gt;] url=[http://quote.example/] ie=[Say hi "
              "& wave] seen=1\n"
              "5 name=[&lt;i&gt;Folder&lt;/i&gt;] url=[] ie=[iFolderi] seen=1\n"
              "  4 name=[In] url=[http://in.example/] seen=1\n"
              "4 name=[&lt;em&gt;Unclosed] url=[http://unclosed.example/] ie=[emUnclosed] seen=1\n"
              "4 name=[Kept] url=[http://kept.example/] ie=[Kept] seen=1\n");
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

TEST(NetscapeReadTest, FileNamesAreWhatTheFinalTitlesGiveInOrder) {
    // Twins merged later in the file change titles that earlier siblings were numbered against;
    // the file written from the tree must read back with the same file names.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> keys;
    } const kCases[] = {
        {"a numbered untitled link takes a title",
         "<DT><A HREF=\"t\"></A>\n<DT><A></A>\n<DT><A>I</A>\n",
         {"", "I"}},
        {"the title that numbered a sibling changes",
         "<DT><A></A>\n<DT><A HREF=\"t\"></A>\n<DT><A>S</A>\n",
         {"S", ""}},
        {"a newer copy renames the first of two twins",
         "<DT><A HREF=\"a\" LAST_MODIFIED=\"1\">X</A>\n<DT><A HREF=\"b\">X</A>\n"
         "<DT><A HREF=\"a\" LAST_MODIFIED=\"2\">Y</A>\n",
         {"Y", "X"}},
        {"a newer copy takes the title of a later sibling",
         "<DT><A HREF=\"a\" LAST_MODIFIED=\"1\">X</A>\n<DT><A HREF=\"b\">Y</A>\n"
         "<DT><A HREF=\"a\" LAST_MODIFIED=\"2\">Y</A>\n",
         {"Y", "Y 1"}},
    };
    auto keys = [](BookmarkNode& root) {
        std::vector<std::string> all;
        for (BookmarkNode* child = root.FirstChild(); child; child = child->NextSibling()) {
            all.push_back(child->IeKey());
        }
        return all;
    };
    for (const Case& c : kCases) {
        BookmarkNode root;
        ASSERT_TRUE(ReadText(c.text, root)) << c.what;
        EXPECT_EQ(keys(root), c.keys) << c.what << "\n" << Describe(root);
        BookmarkNode reread;
        ASSERT_TRUE(ReadText(FormatNetscape(root), reread)) << c.what;
        EXPECT_EQ(keys(reread), c.keys) << c.what << "\n" << Describe(reread);
    }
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
        EXPECT_FALSE(ReadNetscape(text, root, run));
        EXPECT_EQ(root.FirstChild(), nullptr);
    }
    {
        // Polled once per element and list tag: the fifth poll, on the list end, stops.
        BookmarkNode root;
        StopAfterRun run(4);
        EXPECT_FALSE(ReadNetscape(text, root, run));
        auto top = Children(root);
        ASSERT_EQ(Names(root), (std::vector<std::string>{"One", "F"}));
        EXPECT_EQ(Names(*top[1]), std::vector<std::string>{"Two"});
    }
}

struct TextCase {
    std::string what;
    std::string text;
};

// Texts whose trees a read must give however it parses: the big file, whole and cut in the middle
// of an element (in an attribute value, a title, a description), and every fixture.
std::vector<TextCase> TextsReadEveryWay(const std::string& big) {
    std::vector<TextCase> cases = {{"big file", big}};
    for (const std::string marker : {"ADD_DATE=\"", ">Title &amp;", "<DD>A note"}) {
        const size_t cut = big.find(marker, big.size() / 2) + marker.size() - 2;
        cases.push_back({"cut in " + marker, big.substr(0, cut)});
    }
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(CORVONEST_TEST_DATA) / "netscape")) {
        cases.push_back(
            {entry.path().filename().string(), ReadFixture(entry.path().filename().string())});
    }
    return cases;
}

// Reads `text` as a file is read: handed over `chunk` bytes at a time, parsed in pieces.
bool ReadInPieces(const std::string& text, size_t chunk, netscape_file_internal::ReadMode mode,
                  BookmarkNode& root, size_t batchElements = 0) {
    FakeRun run(&root);
    size_t handedOver = 0;
    return netscape_file_internal::ReadNetscapeInPieces(
        [&](char* into, size_t room) {
            const size_t count = text.copy(into, room, handedOver);
            handedOver += count;
            return static_cast<ptrdiff_t>(count);
        },
        root, run, mode, chunk, batchElements);
}

TEST(NetscapeReadTest, AParserThreadGivesTheTreeOfTheCallingThread) {
    using netscape_file_internal::ReadMode;
    const std::string big = BigFile(8000);
    ASSERT_GT(big.size(), size_t{1} << 20) << "big enough for the public read's parser thread";
    for (const TextCase& c : TextsReadEveryWay(big)) {
        SCOPED_TRACE(c.what);
        BookmarkNode expected;
        FakeRun expectedRun(&expected);
        const bool read = netscape_file_internal::ReadNetscape(c.text, expected, expectedRun,
                                                               ReadMode::CallingThread);
        // Batches of one and of three elements hand over at every kind of step.
        for (const size_t batchElements : {size_t{0}, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(batchElements);
            BookmarkNode threaded;
            FakeRun threadedRun(&threaded);
            EXPECT_EQ(netscape_file_internal::ReadNetscape(c.text, threaded, threadedRun,
                                                           ReadMode::ParserThread, batchElements),
                      read);
            EXPECT_TRUE(SameTree(expected, threaded));
        }
    }
    // The big file's tree, through the public read, is the one the calling thread builds.
    BookmarkNode expected;
    FakeRun expectedRun(&expected);
    ASSERT_TRUE(
        netscape_file_internal::ReadNetscape(big, expected, expectedRun, ReadMode::CallingThread));
    std::vector<std::string> urls;
    testing_trees::CollectUrls(expected, urls);
    ASSERT_GT(urls.size(), 1000u);
    BookmarkNode publicRead;
    ASSERT_TRUE(ReadText(big, publicRead));
    EXPECT_TRUE(SameTree(expected, publicRead));
}

TEST(NetscapeReadTest, ATextReadInPiecesGivesTheTreeOfTheWholeText) {
    using netscape_file_internal::ReadMode;
    const std::string big = BigFile(8000);
    std::vector<TextCase> cases = TextsReadEveryWay(big);
    // The charset is declared after an item line, beyond the first piece: the head is read
    // whole before anything is parsed.
    cases.push_back({"charset after an item",
                     "<DT>x\n<DT>y\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                     "charset=windows-1252\">\n<DL><p>\n<DT><A HREF=\"u\">Caf\xe9</A>\n"
                     "<DT><A HREF=\"v\">Cr\xe8me</A>\n</DL><p>\n"});
    cases.push_back({"blank", " \n\t\n"});
    cases.push_back({"empty", ""});
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        BookmarkNode expected;
        FakeRun expectedRun(&expected);
        const bool read = netscape_file_internal::ReadNetscape(c.text, expected, expectedRun,
                                                               ReadMode::CallingThread);
        // From a byte at a time, where every cut there is is made, to pieces of the file's size.
        for (const size_t chunk : {size_t{1}, size_t{7}, size_t{300}, size_t{1} << 16}) {
            SCOPED_TRACE(chunk);
            for (const ReadMode mode : {ReadMode::CallingThread, ReadMode::ParserThread}) {
                BookmarkNode pieces;
                EXPECT_EQ(ReadInPieces(c.text, chunk, mode, pieces, 3), read);
                EXPECT_TRUE(SameTree(expected, pieces));
            }
        }
    }
    BookmarkNode converted;
    ASSERT_TRUE(ReadInPieces(cases[cases.size() - 3].text, 1, ReadMode::CallingThread, converted));
    EXPECT_EQ(Names(converted), (std::vector<std::string>{"Caf\u00e9", "Cr\u00e8me"}));

    // A file on disk, big enough for a parser thread and many pieces.
    TempFolder folder;
    BookmarkNode expected;
    ASSERT_TRUE(ReadText(big, expected));
    BookmarkNode fromFile;
    FakeRun run(&fromFile);
    ASSERT_TRUE(ReadNetscapeFile(folder.Write("bookmarks.html", big), fromFile, run));
    EXPECT_TRUE(SameTree(expected, fromFile));
    EXPECT_FALSE(ReadNetscapeFile(folder / "missing.html", fromFile, run));
}

TEST(NetscapeReadTest, AReadThatFailsHalfWayFailsAndMergesWholeElementsOnly) {
    using netscape_file_internal::ReadMode;
    const std::string big = BigFile(8000);
    constexpr size_t kChunk = 4096;
    // Fails in the middle of an attribute value, a title and a description.
    for (const std::string marker : {"ADD_DATE=\"", ">Title &amp;", "<DD>A note"}) {
        SCOPED_TRACE(marker);
        const size_t failAt = big.find(marker, big.size() / 2) + marker.size() - 2;
        BookmarkNode root;
        FakeRun run(&root);
        size_t handedOver = 0;
        EXPECT_FALSE(netscape_file_internal::ReadNetscapeInPieces(
            [&](char* into, size_t room) -> ptrdiff_t {
                if (handedOver + room > failAt) {
                    return -1;
                }
                const size_t count = big.copy(into, room, handedOver);
                handedOver += count;
                return static_cast<ptrdiff_t>(count);
            },
            root, run, ReadMode::ParserThread, kChunk));
        // What was merged is the text up to the last item line that came in whole.
        const size_t lastCut = big.rfind("\n<DT", handedOver - 5) + 1;
        BookmarkNode expected;
        ASSERT_TRUE(ReadText(big.substr(0, lastCut), expected));
        EXPECT_TRUE(SameTree(expected, root));
        std::vector<std::string> links;
        testing_trees::CollectUrls(root, links);
        EXPECT_GT(links.size(), 1000u);
    }
}

TEST(NetscapeReadTest, AStopEndsAThreadedReadWhereItEndsTheCallingThreadsRead) {
    using netscape_file_internal::ReadMode;
    const std::string big = BigFile(8000);
    for (const int allowedPolls : {0, 1, 7, 2000, 5000, 1000000}) {
        SCOPED_TRACE(allowedPolls);
        BookmarkNode expected;
        StopAfterRun expectedRun(allowedPolls);
        const bool read = netscape_file_internal::ReadNetscape(big, expected, expectedRun,
                                                               ReadMode::CallingThread);
        EXPECT_EQ(read, allowedPolls == 1000000);
        for (const size_t batchElements : {size_t{0}, size_t{3}}) {
            SCOPED_TRACE(batchElements);
            BookmarkNode threaded;
            StopAfterRun threadedRun(allowedPolls);
            EXPECT_EQ(netscape_file_internal::ReadNetscape(big, threaded, threadedRun,
                                                           ReadMode::ParserThread, batchElements),
                      read);
            EXPECT_EQ(threadedRun.polls, expectedRun.polls);
            EXPECT_FALSE(threadedRun.polledElsewhere) << "only the calling thread polls the run";
            EXPECT_TRUE(SameTree(expected, threaded));
        }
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
    EXPECT_EQ(toolbar.Kind(), NodeKind::ToolbarFolder);
    EXPECT_EQ(toolbar.Name(), "Bookmarks Toolbar Folder");
    EXPECT_EQ(toolbar.lastModified, 1152184510);
    EXPECT_EQ(toolbar.mozillaTags, "ID=\"rdf:#$FvPhC3\"");
    EXPECT_EQ(toolbar.description,
              "Add bookmarks to this folder to see them displayed on the Bookmarks Toolbar");

    auto inToolbar = Children(toolbar);
    ASSERT_EQ(inToolbar.size(), 2u);
    EXPECT_EQ(inToolbar[0]->Kind(), NodeKind::NewLink);
    EXPECT_EQ(inToolbar[0]->mozillaTags, "LAST_CHARSET=\"UTF-8\" ID=\"rdf:#$GvPhC3\"");
    EXPECT_EQ(inToolbar[1]->Kind(), NodeKind::NewFeed);
    EXPECT_EQ(inToolbar[1]->FeedUrl(), "http://news.example.org/rss.xml?lang=en&n=10");

    const BookmarkNode& reference = *top[1];
    EXPECT_EQ(reference.Kind(), NodeKind::NewFolder);
    auto inReference = Children(reference);
    ASSERT_EQ(Names(reference), (std::vector<std::string>{"Dictionary &amp; Thesaurus",
                                                          "Maps &lt;old&gt;", "Empty"}));
    const BookmarkNode& dictionary = *inReference[0];
    EXPECT_EQ(dictionary.Url(), "http://dict.example.com/?q=%s&src=bm");
    EXPECT_EQ(dictionary.shortcutUrl, "dict");
    EXPECT_EQ(dictionary.lastVisit, 1152190000);
    EXPECT_EQ(dictionary.lastModified, 1152184404);
    EXPECT_EQ(dictionary.description,
              "Look up a word: type &quot;dict word&quot; in the address bar");
    EXPECT_EQ(Names(*inReference[1]), std::vector<std::string>{"Street maps"});
    EXPECT_EQ(inReference[2]->FirstChild(), nullptr);
    EXPECT_EQ(inReference[2]->mozillaTags, "FOLDED ID=\"rdf:#$52iCK1\"");

    EXPECT_EQ(top[2]->Name(), "Tom &amp; Jerry");
    EXPECT_EQ(top[2]->Url(), "http://www.example.com/a?x=1&y=2");
    EXPECT_EQ(top[3]->description, "two words");
}

TEST(NetscapeReadTest, FilesInOtherCharsetsAreReadInUtf8) {
    BookmarkNode cp1252;
    ASSERT_TRUE(ReadText(ReadFixture("windows1252.html"), cp1252));
    auto cafes = Children(cp1252);
    ASSERT_EQ(cafes.size(), 1u) << Describe(cp1252);
    EXPECT_EQ(cafes[0]->Name(), "Caf\xc3\xa9s &amp; Bars");
    auto inCafes = Children(*cafes[0]);
    ASSERT_EQ(inCafes.size(), 3u) << Describe(cp1252);
    EXPECT_EQ(inCafes[0]->Name(),
              "Caf\xc3\xa9 \xe2\x80\x9c"
              "Central\xe2\x80\x9d \xe2\x80\x93 Wien");
    EXPECT_EQ(inCafes[0]->Url(), "http://caf\xc3\xa9.example/men\xc3\xbc?q=cr\xc3\xa8me");
    EXPECT_EQ(inCafes[0]->description,
              "Na\xc3\xafve \xe2\x82\xac"
              "5 coffee");
    EXPECT_EQ(inCafes[1]->Name(), "Joe&#39;s Diner");
    EXPECT_EQ(inCafes[2]->Name(), "Odd \xc2\x81 byte")
        << "a byte without a character keeps its value";

    BookmarkNode mac;
    ASSERT_TRUE(ReadText(ReadFixture("mac_roman.html"), mac));
    EXPECT_EQ(Names(mac), std::vector<std::string>{"Caf\xc3\xa9 \xc3\xa0 la cr\xc3\xa8me "
                                                   "\xe2\x80\xa2 Fa\xc3\xa7"
                                                   "ade"});

    BookmarkNode japanese;
    ASSERT_TRUE(ReadText(ReadFixture("shift_jis.html"), japanese));
    auto top = Children(japanese);
    ASSERT_EQ(top.size(), 1u) << Describe(japanese);
    EXPECT_EQ(top[0]->Name(), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    ASSERT_NE(top[0]->FirstChild(), nullptr) << Describe(japanese);
    EXPECT_EQ(
        top[0]->FirstChild()->Name(),
        "\xe6\x9d\xb1\xe4\xba\xac\xe2\x91\xa0\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xb9");
    EXPECT_EQ(top[0]->FirstChild()->description,
              "\xe8\xa1\xa8\xe7\xa4\xba\xe3\x81\xa8\xe8\xaa\xac"
              "\xe6\x98\x8e");

    // What is written declares UTF-8, and reads back as the same text.
    const std::string written = FormatNetscape(cp1252);
    EXPECT_NE(written.find("charset=UTF-8"), std::string::npos);
    BookmarkNode again;
    ASSERT_TRUE(ReadText(written, again));
    EXPECT_TRUE(SameTree(cp1252, again));
}

TEST(NetscapeReadTest, OnlyADeclaredCharsetOtherThanUtf8IsConverted) {
    struct Case {
        const char* what;
        std::string head;
        std::string name;  // of the link titled "Caf\xe9"
    } const kCases[] = {
        {"http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
         "Caf\xc3\xa9"},
        {"charset attribute", "<meta charset=\"WINDOWS-1252\" />", "Caf\xc3\xa9"},
        {"blanks and single quotes", "<meta content='text/html; CHARSET = iso-8859-1'>",
         "Caf\xc3\xa9"},
        {"no declaration", "<TITLE>Bookmarks</TITLE>", "Caf\xe9"},
        {"UTF-8", "<META CONTENT=\"text/html; charset=UTF-8\">", "Caf\xe9"},
        {"UTF-16, which a file read as bytes cannot be in", "<META charset=\"utf-16\">", "Caf\xe9"},
        {"a charset unknown here", "<META charset=\"x-no-such\">", "Caf\xe9"},
        {"a declaration among the bookmarks is text", "<DL><p><meta charset=\"windows-1252\">",
         "Caf\xe9"},
    };
    for (const Case& c : kCases) {
        BookmarkNode root;
        ASSERT_TRUE(
            ReadText(c.head + "\n<DL><p>\n<DT><A HREF=\"http://a/\">Caf\xe9</A>\n</DL>", root))
            << c.what;
        ASSERT_NE(root.FirstChild(), nullptr) << c.what;
        const BookmarkNode* link = root.FirstChild();
        while (link->FirstChild() != nullptr) {
            link = link->FirstChild();
        }
        EXPECT_EQ(link->Name(), c.name) << c.what;
    }
}

TEST(NetscapeReadTest, DatesInMillisecondsAndMicrosecondsAreReadInSeconds) {
    BookmarkNode root;
    ASSERT_TRUE(ReadText(ReadFixture("dates_in_other_units.html"), root));
    auto top = Children(root);
    ASSERT_EQ(top.size(), 4u) << Describe(root);
    for (const BookmarkNode* node : top) {
        SCOPED_TRACE(node->Name());
        EXPECT_EQ(node->addDate, 1700000000);
        if (IsLink(node->Kind())) {
            EXPECT_EQ(node->lastVisit, 1700000100);
            EXPECT_EQ(node->lastModified, 1700000200);
        } else {
            EXPECT_EQ(node->lastModified, 1700000000);
        }
    }
    const std::string written = FormatNetscape(root);
    EXPECT_NE(written.find("HREF=\"http://microseconds.example/\" ADD_DATE=\"1700000000\" "
                           "LAST_VISIT=\"1700000100\" LAST_MODIFIED=\"1700000200\""),
              std::string::npos)
        << written;
}

TEST(NetscapeReadTest, RepairsBrokenFile) {
    const std::string text = ReadFixture("broken.html");
    ASSERT_FALSE(text.empty());
    BookmarkNode root;
    ASSERT_TRUE(ReadText(text, root));

    // Nothing is lost: every link of the file is read, each in the folder whose list holds it.
    auto top = Children(root);
    ASSERT_EQ(Names(root), (std::vector<std::string>{"One", "No list", "Two", "Three", "Lost",
                                                     "Cut short", "Six", "Unclosed"}))
        << Describe(root);
    EXPECT_EQ(top[0]->seenCount, 2);
    EXPECT_EQ(top[1]->FirstChild(), nullptr);
    EXPECT_EQ(top[3]->Url(), "");
    EXPECT_EQ(top[3]->mozillaTags, "HREF=http://three.example/ FOLDED");
    auto cutShort = Children(*top[5]);
    ASSERT_EQ(Names(*top[5]), (std::vector<std::string>{"Four", "Five"}));
    EXPECT_EQ(cutShort[0]->Url(), "http://four.example/");
    EXPECT_EQ(Names(*top[7]), std::vector<std::string>{"Seven"});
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
        ASSERT_EQ(folder->Name(), "F");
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
    link->SetIeName("Not written");
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Links");
    toolbar->lastModified = 5;
    toolbar->addDate = -5;
    Add(*toolbar, NodeKind::NewLink, "In bar", "http://bar/");
    Add(*toolbar, NodeKind::Folder, "Empty");
    BookmarkNode* feed = Add(root, NodeKind::Feed, "News", "http://n/");
    feed->SetFeedUrl("http://n/rss");
    BookmarkNode* liveFolder = Add(root, NodeKind::NewFolder, "Live");
    liveFolder->SetFeedUrl("http://l/rss");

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
    EXPECT_EQ(link->mozillaTags, "ID=\"1\" \t ") << "the writer leaves the tree as it is";
    EXPECT_EQ(FormatNetscape(root), expected) << "and writes it again the same";
}

TEST(NetscapeWriteTest, EmptyTreeGivesHeaderAndListEnd) {
    BookmarkNode root;
    EXPECT_EQ(FormatNetscape(root), std::string(kHeader) + "</DL><p>\n");
}

TEST(NetscapeRoundTripTest, EveryFixtureReadsBackAsWrittenAndWritesTheSameBytes) {
    const std::filesystem::path folder = std::filesystem::path(CORVONEST_TEST_DATA) / "netscape";
    size_t fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++fixtures;
        // Counts of sightings belong to one run; settling drops them from the comparison.
        std::vector<std::string> names, addresses;
        BookmarkNode first;
        ASSERT_TRUE(ReadText(ReadFixture(entry.path().filename().string()), first));
        PruneMissing(first, 0, names, addresses);
        const std::string written = FormatNetscape(first);

        BookmarkNode second;
        ASSERT_TRUE(ReadText(written, second));
        PruneMissing(second, 0, names, addresses);
        EXPECT_TRUE(SameTree(first, second));
        EXPECT_EQ(FormatNetscape(second), written);
    }
    EXPECT_GT(fixtures, 0u) << "the fixtures were not found";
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

TEST(NetscapeRoundTripTest, QuotesAndEntityTextsInAttributeValuesSurvive) {
    BookmarkNode root;
    BookmarkNode* link = Add(root, NodeKind::NewFeed, "Quoted", "http://q/?s=\"a b\"");
    link->SetFeedUrl("http://q/rss?\"x\"");
    // The keyword is held as read, so its quote comes back as the entity, but it must not end
    // the value early and spill into other attributes.
    link->shortcutUrl = "k\"w x=\"y";
    // Addresses are decoded when read: an entity text in one must be written as one.
    Add(root, NodeKind::NewLink, "Entity text", "a&amp;b&lt;&gt;&quot;&x;&");

    const std::string written = FormatNetscape(root);
    EXPECT_NE(written.find("HREF=\"http://q/?s=&quot;a b&quot;\""), std::string::npos) << written;

    BookmarkNode again;
    ASSERT_TRUE(ReadText(written, again));
    auto children = Children(again);
    ASSERT_EQ(children.size(), 2u) << Describe(again);
    EXPECT_EQ(children[0]->Url(), "http://q/?s=\"a b\"");
    EXPECT_EQ(children[0]->FeedUrl(), "http://q/rss?\"x\"");
    EXPECT_EQ(children[0]->shortcutUrl, "k&quot;w x=&quot;y");
    EXPECT_EQ(children[0]->mozillaTags, "");
    EXPECT_EQ(children[0]->Name(), "Quoted");
    EXPECT_EQ(children[1]->Url(), "a&amp;b&lt;&gt;&quot;&x;&");
    EXPECT_NE(written.find("HREF=\"a&amp;amp;b&amp;lt;&amp;gt;&amp;quot;&x;&\""), std::string::npos)
        << written;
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
