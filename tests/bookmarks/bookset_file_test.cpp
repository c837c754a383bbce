// Tests of the Bookset file: the exact layout, the element scanner and round trips.
#include "bookmarks/bookset_file.h"

#include <gtest/gtest.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/netscape_file.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/temp_folder.h"

namespace {

using testing_trees::Add;
using testing_trees::Describe;
using testing_trees::SameTree;

const std::string kHeader =
    "<?xml version=\"1.0\"?>\n"
    "<!-- WARNING: This is a generated file by Corvonnest.  Do not update while -->\n"
    "<!--          Corvonest is running otherwise updates will be overwritten   -->\n";

std::string Parsed(const std::string& body) {
    BookmarkNode root;
    EXPECT_TRUE(ParseBookset(kHeader + "<BookSet NAME=\"x\">\n" + body + "</BookSet>\n", root));
    return Describe(root);
}

// Builds a toolbar folder holding one link, a feed and an empty folder, then requires the exact
// bytes the writer produces, so any change to attribute order, spacing or escaping shows up here.
TEST(BooksetFileTest, WritesTheExactLayout) {
    BookmarkNode root;
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Links");
    BookmarkNode* link = Add(*toolbar, NodeKind::Link, "A &amp; B", "x?a=1&b=2");
    // Of the three dates only the positive addDate appears in the expected text; the zero
    // lastVisit and the negative lastModified are left out.
    link->addDate = 5;
    link->lastVisit = 0;
    link->lastModified = -3;
    link->description = "about it";
    link->shortcutUrl = "kw";
    // In the written MOZILLATAGS these quotes come out as &quot; and the two trailing spaces are
    // dropped, while the check after the write shows the node itself keeps them.
    link->mozillaTags = "ICON=\"data:x\"  ";
    // With an empty address and a feed address set, the feed is written as a link with FEEDURL and
    // no HREF.
    BookmarkNode* feed = Add(root, NodeKind::Feed, "Feed", "");
    feed->SetFeedUrl("http://f/rss");
    Add(root, NodeKind::Folder, "Empty");

    // The set name lands in the BookSet NAME attribute with its quotes left as they are, as the
    // expected text shows.
    const std::string written = FormatBookset(root, "My \"Set\"");
    // The toolbar folder keeps its own name "Links" in IENAME while NAME gets the fixed toolbar
    // name; the link name "A &amp; B" is written unchanged, but the ampersand in its address
    // becomes &amp;.
    EXPECT_EQ(written,
              kHeader +
                  "<BookSet NAME=\"My \"Set\"\">\n"
                  "\t<folder IENAME=\"Links\" PERSONAL_TOOLBAR_FOLDER=\"true\" NAME=\"Bookmarks "
                  "Toolbar Folder\">\n"
                  "\t\t<link IENAME=\"A &amp; B\" HREF=\"x?a=1&amp;b=2\" ADD_DATE=\"5\" "
                  "DESCRIPTION=\"about it\" SHORTCUTURL=\"kw\" "
                  "MOZILLATAGS=\"ICON=&quot;data:x&quot;\">A &amp; B</link>\n"
                  "\t</folder>\n"
                  "\t<link IENAME=\"Feed\" FEEDURL=\"http://f/rss\">Feed</link>\n"
                  "\t<folder IENAME=\"Empty\" NAME=\"Empty\">\n"
                  "\t</folder>\n"
                  "</BookSet>\n");
    EXPECT_EQ(link->mozillaTags, "ICON=\"data:x\"  ") << "the writer leaves the tree as it is";
    // A second call gives identical text, so the writer depends on no state left by the first
    // call.
    EXPECT_EQ(FormatBookset(root, "My \"Set\""), written) << "and writes it again the same";
}

// Descriptions lost their trailing CR (read from CR LF files) through the Bookset, so the next
// write of such a file changed it.
TEST(BooksetFileTest, DescriptionsKeepTheirTrailingWhiteSpace) {
    // Each description ends in white space, a CR or a newline that a trimming reader would lose;
    // the quote case also checks escaping inside the same attribute.
    const char* const kDescriptions[] = {"two lines\r\nsecond\r", "  ", "tab\t", "end \n",
                                         "quote \" and CR\r"};
    for (const char* description : kDescriptions) {
        SCOPED_TRACE(description);
        BookmarkNode root;
        // A link and a folder both carry the description, so both element kinds are checked;
        // FirstChild and LastChild below pick them out.
        Add(root, NodeKind::Link, "L", "u")->description = description;
        Add(root, NodeKind::Folder, "F")->description = description;
        const std::string text = FormatBookset(root, "x");
        BookmarkNode read;
        ASSERT_TRUE(ParseBookset(text, read));
        ASSERT_NE(read.FirstChild(), nullptr);
        EXPECT_EQ(read.FirstChild()->description, description);
        EXPECT_EQ(read.LastChild()->description, description);
        // The rewrite must match byte for byte, which is what failed when the trailing characters
        // were lost.
        EXPECT_EQ(FormatBookset(read, "x"), text);
    }
}

// Found by fuzzing: the writer made elements the reader took otherwise, so a second write
// changed the file.
TEST(BooksetFileTest, WhatTheWriterMakesOfOddNodesReadsBackTheSame) {
    struct Case {
        const char* what;
        NodeKind kind;
        std::string name;
        std::string element;  // what is written for a node of that name without an address
    } const kCases[] = {
        {"a link with nothing at all", NodeKind::Link, "", "\t<link ></link>\n"},
        {"a name with blanks around it", NodeKind::Link, " \tpadded\n",
         "\t<link IENAME=\"padded\"> \tpadded\n</link>\n"},
        {"a toolbar folder without a name", NodeKind::ToolbarFolder, "",
         "\t<folder IENAME=\"Bookmarks Toolbar Folder\" PERSONAL_TOOLBAR_FOLDER=\"true\" "
         "NAME=\"Bookmarks Toolbar Folder\">\n"},
    };
    // Each odd node is written, its element is looked for as a substring, then the file is read
    // and written again; the round trip holds only if both writes are equal.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        BookmarkNode root;
        // With no address no HREF is written, so an empty link gets a bare "<link >", a padded
        // name is trimmed in IENAME but kept whole as text, and an unnamed toolbar folder gets the
        // fixed toolbar name in both IENAME and NAME.
        Add(root, c.kind, c.name, "");
        const std::string written = FormatBookset(root, "x");
        EXPECT_NE(written.find(c.element), std::string::npos) << written;
        BookmarkNode read;
        ASSERT_TRUE(ParseBookset(written, read));
        ASSERT_NE(read.FirstChild(), nullptr);
        EXPECT_EQ(FormatBookset(read, "x"), written);
    }
}

// Netscape text with CR LF lines and DD descriptions on a link and a folder is read, passed
// through a Bookset write and read, and the Netscape output must be unchanged by that detour.
TEST(BooksetFileTest, NetscapeFileWithCrLfLinesWritesBackTheSameAfterTheBookset) {
    const std::string netscape =
        "<DL><p>\r\n"
        "    <DT><A HREF=\"http://a/\">A</A>\r\n"
        "<DD>about a\r\n"
        "    <DT><H3>F</H3>\r\n"
        "<DD>about f\r\n"
        "    <DL><p>\r\n"
        "    </DL><p>\r\n"
        "</DL><p>\r\n";
    testing_trees::FakeRun run;
    BookmarkNode fromFile;
    ASSERT_TRUE(ReadNetscape(netscape, fromFile, run));
    BookmarkNode throughBookset;
    ASSERT_TRUE(ParseBookset(FormatBookset(fromFile, "x"), throughBookset));
    EXPECT_EQ(FormatNetscape(throughBookset), FormatNetscape(fromFile));
}

// Round trip of awkward content: names that look escaped, quotes and markup in descriptions, raw
// bytes in names and addresses, and a feed nested in a folder.
TEST(BooksetFileTest, ReadsBackWhatItWrote) {
    BookmarkNode root;
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Links");
    BookmarkNode* link = Add(*toolbar, NodeKind::Link, "A &amp; B", "x?a=1&b=2");
    link->addDate = 5;
    link->lastModified = 9;
    link->shortcutUrl = "k&amp;\"w<>";  // any keyword survives
    link->description = "says \"hi\" & <b>bye</b>";
    link->mozillaTags = "ID=\"1\" FOLDED";
    BookmarkNode* folder = Add(root, NodeKind::Folder, "He said \"so\"");
    // The explicit length 10 keeps the embedded NUL and the four bytes around and after it in the
    // name.
    Add(*folder, NodeKind::Link, std::string("bytes \0\x01\xff\xfe", 10), "u\x80");
    BookmarkNode* feed = Add(*folder, NodeKind::Feed, "Feed", "site");
    feed->SetFeedUrl("rss&x");
    Add(root, NodeKind::Folder, "Empty");

    BookmarkNode read;
    ASSERT_TRUE(ParseBookset(FormatBookset(root, "name"), read));

    // What the file does not keep: new and settled kinds, counts, fixed names.
    std::vector<std::string> names, addresses;
    PruneMissing(read, 0, names, addresses);
    PruneMissing(root, 0, names, addresses);
    // The reader gives the toolbar folder the fixed toolbar name, so the source tree is given it
    // too before comparing.
    toolbar->SetName("Bookmarks Toolbar Folder");
    // Every written node, the empty folder at root.LastChild() included, takes the IE name from
    // its key and is marked fixed, as the reader records it.
    for (BookmarkNode* n : {toolbar, link, folder, folder->FirstChild(), feed, root.LastChild()}) {
        n->SetIeName(n->IeKey());
        n->ieNameFixed = true;
    }
    // The toolbar's IE name is read from its IENAME attribute "Links" rather than from its key, so
    // it is set back after the loop.
    toolbar->SetIeName("Links");
    EXPECT_TRUE(SameTree(root, read));
}

// SHORTCUTURL is unescaped on reading: "a&amp;b" becomes the keyword a&b on the link (kind 4 in
// Describe output).
TEST(BooksetFileTest, ReadsKeywordsStoredEscaped) {
    EXPECT_EQ(Parsed("<link HREF=\"u\" SHORTCUTURL=\"a&amp;b\">L</link>"),
              "4 name=[L] url=[u] key=[a&b] seen=1 fixed\n");
}

TEST(BooksetFileTest, ScannerCases) {
    struct Case {
        const char* what;
        std::string body;
        std::string tree;
    } const kCases[] = {
        {"element and attribute names in any case",
         "<FOLDER Name=\"F\"><LINK Href=\"u\">L</LINK></FOLDER>",
         "5 name=[F] url=[] seen=1 fixed\n  4 name=[L] url=[u] seen=1 fixed\n"},
        {"toolbar folder",
         "<folder IENAME=\"Links\" PERSONAL_TOOLBAR_FOLDER=\"true\" NAME=\"T\">\n\t</folder>",
         "3 name=[T] url=[] ie=[Links] seen=1 fixed\n"},
        {"a link with a feed address is a new feed", "<link FEEDURL=\"f\">F</link>",
         "6 name=[F] url=[] feed=[f] seen=1 fixed\n"},
        {"a start tag ending in /> is skipped", "<link HREF=\"u\"/><link HREF=\"v\">V</link>",
         "4 name=[V] url=[v] seen=1 fixed\n"},
        {"an element without attributes is not recognised", "<link>L</link>", ""},
        {"a comment between elements is skipped",
         "<!-- <link HREF=\"c\">C</link> --><link HREF=\"u\">U</link>",
         "4 name=[U] url=[u] seen=1 fixed\n"},
        {"a comment inside a link's text becomes part of its name",
         "<link HREF=\"u\">A<!-- c -->B</link>", "4 name=[A!-- c -->B] url=[u] seen=1 fixed\n"},
        {"duplicates merge", "<link HREF=\"u\">A</link><link HREF=\"U\">B</link>",
         "4 name=[A] url=[u] seen=2 fixed\n"},
        {"same folder twice is one folder",
         "<folder NAME=\"F\"><link HREF=\"a\">A</link></folder>"
         "<folder NAME=\"f\"><link HREF=\"b\">B</link></folder>",
         "5 name=[F] url=[] seen=2 fixed\n  4 name=[A] url=[a] seen=1 fixed\n"
         "  4 name=[B] url=[b] ie=[B] seen=1 fixed\n"},
        {"unknown elements are skipped up to their end tag",
         "<other x=\"1\">text</other><link HREF=\"u\">U</link>",
         "4 name=[U] url=[u] seen=1 fixed\n"},
        {"a missing end tag is made up by the next one", "<folder NAME=\"F\"><link HREF=\"u\">U",
         "5 name=[F] url=[] seen=1 fixed\n  4 name=[U] url=[u] seen=1 fixed\n"},
        {"link text keeps its white space", "<link HREF=\"u\">\n  spaced  \n</link>",
         "4 name=[\n  spaced  \n] url=[u] seen=1 fixed\n"},
    };
    // Each body is parsed between the header and a BookSet element; duplicate links whose
    // addresses differ only in case ("u" and "U") collapse into one with seen=2 and the first
    // name, and folders F and f merge their children.
    for (const Case& c : kCases) {
        EXPECT_EQ(Parsed(c.body), c.tree) << c.what;
    }
}

// Reads the named file from the bookset folder under the test data directory set at build time; a
// failed read is recorded as a test failure.
std::string Fixture(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(std::string(CORVONEST_TEST_DATA) + "/bookset/" + name, text));
    return text;
}

TEST(BooksetFileTest, SampleFileReadsAndWritesBackAsItStands) {
    const std::string sample = Fixture("sample.cbm");
    BookmarkNode root;
    ASSERT_TRUE(ParseBookset(sample, root));
    // The sample shows names keeping their entity text, such as "Dictionary &amp; Thesaurus",
    // while IE names are unescaped, "Dictionary & Thesaurus", and lose characters such as < and >,
    // "Maps old".
    EXPECT_EQ(Describe(root),
              "3 name=[Bookmarks Toolbar Folder] url=[] tags=[ID=\"rdf:#$FvPhC3\"] "
              "desc=[Add bookmarks to this folder] ie=[Links] dates=0/0/1152184510 seen=1 fixed\n"
              "  4 name=[Getting Started] url=[http://www.example.org/start/] "
              "tags=[LAST_CHARSET=\"UTF-8\"] ie=[Getting Started] dates=1152184401/0/0 seen=1 "
              "fixed\n"
              "  6 name=[Latest Headlines] url=[http://news.example.org/] "
              "feed=[http://news.example.org/rss.xml?lang=en&n=10] ie=[Latest Headlines] seen=1 "
              "fixed\n"
              "5 name=[Reference] url=[] ie=[Reference] dates=1152184402/0/0 seen=1 fixed\n"
              "  4 name=[Dictionary &amp; Thesaurus] url=[http://dict.example.com/?q=%s&src=bm] "
              "key=[d&t] ie=[Dictionary & Thesaurus] dates=0/1152190000/0 seen=1 fixed\n"
              "  5 name=[Maps &lt;old&gt;] url=[] ie=[Maps old] seen=1 fixed\n"
              "4 name=[News] url=[http://news.example.com/] ie=[News 1] seen=1 fixed\n");

    // Written back, only the comment is gone.
    std::string expected = sample;
    // The scanner skips comments between elements, so writing the tree back reproduces the sample
    // with that one comment line removed.
    const std::string comment = "\t\t<!-- a comment between elements -->\n";
    expected.erase(expected.find(comment), comment.size());
    EXPECT_EQ(FormatBookset(root, "default"), expected);
}

// Parsing a broken file still succeeds and keeps the folder and link that could be recognised.
TEST(BooksetFileTest, BrokenFileKeepsWhatCanBeRecognised) {
    BookmarkNode root;
    ASSERT_TRUE(ParseBookset(Fixture("broken.cbm"), root));
    EXPECT_EQ(Describe(root),
              "5 name=[Open] url=[] seen=1 fixed\n"
              "  4 name=[A] url=[http://a/] seen=1 fixed\n");
}

// Text without a complete BookSet start tag parses successfully to an empty root; an empty string
// and a cut-off start tag do the same.
TEST(BooksetFileTest, TextWithoutBooksetLoadsEmpty) {
    BookmarkNode root;
    EXPECT_TRUE(ParseBookset("<link HREF=\"u\">U</link>", root));
    EXPECT_EQ(root.FirstChild(), nullptr);
    EXPECT_TRUE(ParseBookset("", root));
    EXPECT_TRUE(ParseBookset("junk<BookSet", root));
    EXPECT_EQ(root.FirstChild(), nullptr);
}

// 100000 nested folders would overflow a recursive reader; the reader instead stops nesting at
// kMaxFolderDepth.
TEST(BooksetFileTest, DeepNestingKeepsWhatFitsWithoutOverflow) {
    const int levels = 100000;
    std::string text = "<BookSet>";
    for (int i = 0; i < levels; ++i) {
        text += "<folder NAME=\"f\">";
    }
    text += "<link HREF=\"deep\">D</link>";
    for (int i = 0; i < levels; ++i) {
        text += "</folder>";
    }
    text += "<link HREF=\"after\">A</link></BookSet>";

    BookmarkNode root;
    ASSERT_TRUE(ParseBookset(text, root));
    int depth = 0;
    const BookmarkNode* parent = nullptr;
    const BookmarkNode* node = &root;
    // Follows first children while they are folders, counting levels; the chain must end exactly
    // kMaxFolderDepth deep in an empty folder.
    while (node->FirstChild() && IsFolderKind(node->FirstChild()->Kind())) {
        parent = node;
        node = node->FirstChild();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxFolderDepth);
    EXPECT_EQ(node->FirstChild(), nullptr);
    ASSERT_NE(parent, nullptr);
    // The link from inside the deep folders ends up as the last child of the folder one level
    // above that empty one.
    EXPECT_EQ(parent->LastChild()->Url(), "deep") << "deeper content lands in the deepest folder";
    EXPECT_EQ(root.LastChild()->Url(), "after") << "what follows the deep folders stays in place";
}

// Save fails on a null root, on the Opera type and on a folder that does not exist; load fails on
// a missing file and on the Opera type given a Bookset path.
TEST(BooksetFileTest, SaveAndLoadThroughTheDispatchers) {
    TempFolder folder;
    testing_trees::FakeRun run;
    BookmarkNode root;
    Add(root, NodeKind::Link, "L", "u");
    const std::string path = folder / "bookmarks.cbm";
    ASSERT_TRUE(SaveBookmarks(BrowserType::BooksetFile, path, &root, "Set", run));
    EXPECT_FALSE(SaveBookmarks(BrowserType::BooksetFile, path, nullptr, "Set", run));
    EXPECT_FALSE(SaveBookmarks(BrowserType::Opera, folder / "opera", &root, "Set", run));
    EXPECT_FALSE(
        SaveBookmarks(BrowserType::BooksetFile, folder / "no/such/folder", &root, "", run));

    BookmarkNode read;
    ASSERT_TRUE(LoadBookmarks(BrowserType::BooksetFile, path, read, run));
    EXPECT_EQ(Describe(read), "4 name=[L] url=[u] ie=[L] seen=1 fixed\n");
    EXPECT_FALSE(LoadBookmarks(BrowserType::BooksetFile, folder / "missing.cbm", read, run));
    EXPECT_FALSE(LoadBookmarks(BrowserType::Opera, path, read, run));
    // The BookSet start tag, with the name passed to SaveBookmarks, starts right after the header,
    // at offset kHeader.size().
    EXPECT_EQ(folder.Read("bookmarks.cbm").find("<BookSet NAME=\"Set\">"), kHeader.size());
}

}  // namespace
