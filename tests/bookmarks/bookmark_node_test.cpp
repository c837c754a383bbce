// Tests of BookmarkNode: keys, child numbering, the chain of children and attributes.
#include "bookmarks/bookmark_node.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookset_file.h"
#include "platform/ascii_text.h"
#include "support/bookmark_trees.h"

namespace {

using testing_trees::Add;
using testing_trees::Children;
using testing_trees::MakeNode;

TEST(BookmarkNodeTest, IeKey) {
    struct Case {
        std::string name;
        std::string ieName;
        std::string key;
        std::string ieNameAfter;
    } const kCases[] = {
        {"Tom &amp; Jerry: the movie?", "", "Tom & Jerry the movie", ""},
        {std::string(200, 'n'), "", std::string(127, 'n'), ""},
        {"ignored", std::string(200, 'i'), std::string(200, 'i'), std::string(200, 'i')},
        {"ignored", "  News  ", "News", "News"},
        {"x", " \t ", "", ""},
        {"  News &amp; more ", "", "News & more", ""},
        {std::string(126, 'n') + "  tail", "", std::string(126, 'n'), ""},
        {" ?", "", "", ""},
        // A title with an apostrophe as some browsers write it gives a file name with one.
        {"Joe&#39;s &amp;#39; Diner", "", "Joe's &#39; Diner", ""},
        // Cut where a character ends: 126 bytes and a two-byte letter leave the letter out.
        {std::string(126, 'n') + "\xc3\xa9z", "", std::string(126, 'n'), ""},
        {std::string(125, 'n') + "\xc3\xa9z", "", std::string(125, 'n') + "\xc3\xa9", ""},
    };
    for (const Case& c : kCases) {
        auto node = std::make_unique<BookmarkNode>();
        node->SetName(c.name);
        node->SetIeName(c.ieName);
        EXPECT_EQ(node->IeKey(), c.key) << c.name;
        // A child holds the field trimmed.
        BookmarkNode folder;
        BookmarkNode* child = node.get();
        folder.AppendChild(std::move(node));
        EXPECT_EQ(child->IeName(), c.ieNameAfter) << c.name;
    }
}

TEST(BookmarkNodeTest, AppendChildNumbersConflictingFileNames) {
    BookmarkNode folder;
    BookmarkNode* first = Add(folder, NodeKind::Folder, "news");
    EXPECT_EQ(first->IeName(), "") << "the first child keeps its name untouched";

    BookmarkNode* link = Add(folder, NodeKind::Link, "News", "a");
    EXPECT_EQ(link->IeName(), "News") << "a folder and a link of one key meet nowhere on disk";

    BookmarkNode* sameAddress = Add(folder, NodeKind::Link, "News", "A");
    EXPECT_EQ(sameAddress->IeName(), "News") << "same key and address: one file name";

    BookmarkNode* other = Add(folder, NodeKind::Link, "News", "b");
    EXPECT_EQ(other->IeName(), "News 1");

    BookmarkNode* secondFolder = Add(folder, NodeKind::Folder, "NEWS");
    EXPECT_EQ(secondFolder->IeName(), "NEWS") << "two folders never conflict";

    BookmarkNode* plain = Add(folder, NodeKind::Link, "Other", "c");
    EXPECT_EQ(plain->IeName(), "Other") << "every later child gets its key as file name";
}

TEST(BookmarkNodeTest, AFeedNeverSharesAFileNameWithALinkOrAFolder) {
    // A feed is found again by its file name alone: one that shared it with a link or a folder
    // would take that bookmark in when read back.
    struct Case {
        NodeKind heldBy;
        std::string heldUrl;
        NodeKind appended;
        std::string url;
        std::string ieName;
    } const kCases[] = {
        {NodeKind::Link, "", NodeKind::NewFeed, "", "N 1"},
        {NodeKind::Link, "a", NodeKind::NewFeed, "A", "N 1"},
        {NodeKind::Folder, "", NodeKind::NewFeed, "", "N 1"},
        {NodeKind::Feed, "", NodeKind::NewLink, "", "N 1"},
        {NodeKind::Feed, "", NodeKind::NewFolder, "", "N 1"},
        {NodeKind::Feed, "", NodeKind::NewFeed, "", "N"},  // told apart by their feed addresses
        {NodeKind::Link, "a", NodeKind::NewLink, "A", "N"},
        {NodeKind::Folder, "", NodeKind::NewLink, "", "N"},
    };
    for (const Case& c : kCases) {
        BookmarkNode folder;
        Add(folder, NodeKind::Link, "First", "f");
        Add(folder, c.heldBy, "N", c.heldUrl);
        EXPECT_EQ(Add(folder, c.appended, "N", c.url)->IeName(), c.ieName)
            << static_cast<int>(c.heldBy) << " then " << static_cast<int>(c.appended);
    }
}

TEST(BookmarkNodeTest, TextsOfDifferentLookupsNeverShareAChainOfTheIndex) {
    // Pairs whose texts once hashed alike across lookups, which linked a child into a chain
    // through the wrong field: lookups went round in circles.
    struct Case {
        NodeKind kind;
        std::string name;
        std::string url;
        std::string ieName;
    } const kCases[][2] = {
        {{NodeKind::Folder, "Peference", "", "Reference"}, {NodeKind::Link, "Reference", "r", ""}},
        {{NodeKind::Link, "x", "abc", ""}, {NodeKind::Link, "bbc", "z", ""}},
        {{NodeKind::Link, "x", "bob", ""}, {NodeKind::Folder, "cob", "", ""}},
    };
    for (const auto& pair : kCases) {
        BookmarkNode folder;
        Add(folder, NodeKind::Link, "first", "f");
        std::vector<BookmarkNode*> added;
        for (const Case& c : pair) {
            BookmarkNode* node = Add(folder, c.kind, c.name, c.url);
            if (!c.ieName.empty()) {
                node->SetIeName(c.ieName);
            }
            added.push_back(node);
        }
        for (size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(FindMatch(folder, BookmarkNode(*added[i])), added[i]) << pair[i].name;
            // Every chain ends: a feed under the node's file name is numbered.
            const std::string key = added[i]->IeKey();
            EXPECT_NE(Add(folder, NodeKind::Feed, key, "elsewhere")->IeName(), key) << key;
        }
    }
}

TEST(BookmarkNodeTest, IndexLookupsIgnoreTheCaseOfEveryByte) {
    // The hash takes eight bytes a step: a capital in any place, and a tail of any length, must
    // find the child all the same.
    const std::string url = "http://www.example.org/a-path/with?query=1&x=yz";
    BookmarkNode folder;
    BookmarkNode* child = Add(folder, NodeKind::Link, "title", url);
    for (size_t length = 1; length <= url.size(); ++length) {
        BookmarkNode* shorter = Add(folder, NodeKind::Link, "t", url.substr(0, length) + "#");
        for (size_t at = 0; at < length; ++at) {
            std::string upper = url.substr(0, length) + "#";
            upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at])));
            EXPECT_EQ(FindMatch(folder, *MakeNode(NodeKind::Link, "t", upper)), shorter) << upper;
        }
    }
    EXPECT_EQ(FindMatch(folder, *MakeNode(NodeKind::Link, "t",
                                          "HTTP://WWW.EXAMPLE.ORG/A-PATH/"
                                          "WITH?QUERY=1&X=YZ")),
              child);
    // Bytes above 0x7F whose low seven bits spell a capital are no capitals.
    BookmarkNode* accented = Add(folder, NodeKind::Link, "t", "http://x/\xc3\x81\xc3\x9a");
    EXPECT_EQ(FindMatch(folder, *MakeNode(NodeKind::Link, "t", "http://x/\xc3\xa1\xc3\xba")),
              nullptr);
    EXPECT_EQ(FindMatch(folder, *MakeNode(NodeKind::Link, "t", "HTTP://X/\xc3\x81\xc3\x9a")),
              accented);
}

TEST(BookmarkNodeTest, RenumberingReachesStaleFoldersBelowAnyFolder) {
    // Folders are found through their parents' index: one below a toolbar and a folder, among
    // links, is renumbered as one at the top.
    BookmarkNode root;
    Add(root, NodeKind::Link, "before", "b");
    BookmarkNode* toolbar = Add(root, NodeKind::ToolbarFolder, "Toolbar", "");
    Add(*toolbar, NodeKind::Link, "link", "l");
    BookmarkNode* middle = Add(*toolbar, NodeKind::Folder, "Middle", "");
    BookmarkNode* deep = Add(*middle, NodeKind::Folder, "Deep", "");
    BookmarkNode* first = Add(*deep, NodeKind::Link, "T", "a");
    BookmarkNode* second = Add(*deep, NodeKind::Link, "T", "b");
    ASSERT_EQ(second->IeKey(), "T 1");

    std::unique_ptr<BookmarkNode> renamed = MakeNode(NodeKind::Link, "U", "a");
    renamed->lastModified = first->lastModified + 1;
    ASSERT_EQ(MergeChild(*deep, *renamed), first);
    root.RenumberStaleFileNames();
    EXPECT_EQ(first->IeKey(), "U");
    EXPECT_EQ(second->IeKey(), "T");
}

TEST(BookmarkNodeTest, RenumberingFollowsAChangeAlongNumberedNames) {
    // "K 1" given up by a twin frees it for the child whose own title is "k 1"; the change is two
    // names away from that child.
    BookmarkNode folder;
    BookmarkNode* first = Add(folder, NodeKind::Link, "K", "a");
    BookmarkNode* twin = Add(folder, NodeKind::Link, "K", "b");
    BookmarkNode* titled = Add(folder, NodeKind::Link, "k 1", "c");
    BookmarkNode* twinOfTitled = Add(folder, NodeKind::Link, "k 1", "d");
    ASSERT_EQ(twin->IeKey(), "K 1");
    ASSERT_EQ(titled->IeKey(), "k 1 1");
    ASSERT_EQ(twinOfTitled->IeKey(), "k 1 2");

    std::unique_ptr<BookmarkNode> renamed = MakeNode(NodeKind::Link, "Z", "a");
    renamed->lastModified = 1;
    ASSERT_EQ(MergeChild(folder, *renamed), first);
    folder.RenumberStaleFileNames();
    EXPECT_EQ(first->IeKey(), "Z");
    EXPECT_EQ(twin->IeKey(), "K");
    EXPECT_EQ(titled->IeKey(), "k 1");
    EXPECT_EQ(twinOfTitled->IeKey(), "k 1 1");
}

TEST(BookmarkNodeTest, RenumberingGivesAChildFirstSinceARemovalItsBareName) {
    BookmarkNode folder;
    BookmarkNode* first = Add(folder, NodeKind::Link, "A", "a");
    BookmarkNode* second = Add(folder, NodeKind::Link, "K", "b");
    BookmarkNode* other = Add(folder, NodeKind::Link, "Other", "c");
    ASSERT_EQ(second->IeName(), "K");
    folder.RemoveChild(first);
    // A change far from the names of the children that stay.
    std::unique_ptr<BookmarkNode> renamed = MakeNode(NodeKind::Link, "Renamed", "c");
    renamed->lastModified = 1;
    ASSERT_EQ(MergeChild(folder, *renamed), other);
    folder.RenumberStaleFileNames();
    EXPECT_EQ(second->IeName(), "");
    EXPECT_EQ(second->IeKey(), "K");
}

// The file names numbering the children of `parent` afresh gives, computed plainly: in child
// order, each child whose file name no file fixed and only its title gave takes the first of
// "key", "key 1", "key 2"... ("1", "2"... for an empty key) that no other child holds with
// another address in its file, or as a feed where it is none or the other way round; numbered
// children meet only those before them, the first child keeps its bare key.
std::vector<std::string> PlainlyRenumbered(const BookmarkNode& parent) {
    std::vector<const BookmarkNode*> children = Children(parent);
    std::vector<std::string> names;
    std::vector<bool> renumbered;
    for (const BookmarkNode* child : children) {
        renumbered.push_back(
            !child->ieNameFixed &&
            (child->IeName().empty() || BookmarkNode::NamedAfter(child->IeName(), child->Name())));
        names.push_back(renumbered.back() ? "" : child->IeName());
    }
    auto address = [](const BookmarkNode& n) {
        return IsFolderKind(n.Kind()) ? std::string() : n.Url();
    };
    auto keyOf = [&](size_t i) {
        return names[i].empty() ? BookmarkNode::KeyOfName(children[i]->Name()) : names[i];
    };
    for (size_t i = 1; i < children.size(); ++i) {
        if (!renumbered[i]) {
            continue;
        }
        const BookmarkNode& node = *children[i];
        const std::string key = keyOf(i);
        std::string candidate = key;
        for (int counter = 1;; ++counter) {
            bool conflict = false;
            for (size_t j = 0; j < children.size() && !conflict; ++j) {
                const BookmarkNode& other = *children[j];
                const bool folderAndLink = (IsFolderKind(other.Kind()) && IsLink(node.Kind())) ||
                                           (IsLink(other.Kind()) && IsFolderKind(node.Kind()));
                conflict = j != i && (j < i || !renumbered[j]) &&
                           EqualsIgnoringCase(keyOf(j), candidate) && !folderAndLink &&
                           (!EqualsIgnoringCase(address(other), address(node)) ||
                            IsFeed(other.Kind()) != IsFeed(node.Kind()));
            }
            if (!conflict) {
                break;
            }
            candidate = (key.empty() ? "" : key + " ") + std::to_string(counter);
        }
        names[i] = candidate;
    }
    return names;
}

TEST(BookmarkNodeTest, RenumberingAStaleFolderAgreesWithNumberingItAfresh) {
    // Few titles that number into each other ("K 1" is a title and a numbered "K"), in mixed
    // letter case, and keys cut at 127 bytes, so that changes travel along chains of names.
    const std::string longTitle(126, 'x');
    const std::vector<std::string> titles = {"K",
                                             "k",
                                             "K 1",
                                             "k 1 1",
                                             "K 2",
                                             "",
                                             "1",
                                             "1 1",
                                             "Z &amp; Y",
                                             "Z & Y 1",
                                             longTitle,
                                             longTitle + " 1",
                                             longTitle.substr(1) + " 1",
                                             "Other"};
    const std::vector<std::string> addresses = {"a", "A", "b", "c", ""};
    const NodeKind kinds[] = {NodeKind::NewLink, NodeKind::NewFolder, NodeKind::NewFeed,
                              NodeKind::Link,    NodeKind::Folder,    NodeKind::Feed};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](const std::vector<std::string>& from) {
            return from[random() % from.size()];
        };
        auto randomChild = [&](BookmarkNode& parent) {
            std::vector<const BookmarkNode*> children = Children(parent);
            return const_cast<BookmarkNode*>(children[random() % children.size()]);
        };
        BookmarkNode parent;
        for (int step = 0; step < 300; ++step) {
            const int action = static_cast<int>(random() % 24);
            if (parent.FirstChild() == nullptr || action < 12) {
                BookmarkNode node;
                node.SetKind(kinds[random() % std::size(kinds)]);
                node.SetName(pick(titles));
                node.SetUrl(pick(addresses));
                node.SetFeedUrl(IsFeed(node.Kind()) ? pick(addresses) : "");
                // Now and then a file name from elsewhere, fixed by a file or not.
                if (random() % 4 == 0) {
                    node.SetIeName(pick(titles));
                    node.ieNameFixed = random() % 2;
                }
                node.lastModified = static_cast<int32_t>(random() % 4);
                if (random() % 3 == 0) {
                    parent.AppendChild(std::make_unique<BookmarkNode>(node));
                } else {
                    MergeChild(parent, node);
                }
            } else if (action < 15) {
                parent.RemoveChild(randomChild(parent));
            } else if (action == 15) {
                std::vector<std::string> names, addresses;
                PruneMissing(parent, 2, names, addresses);
            } else if (action < 18) {
                randomChild(parent)->SetUrl(pick(addresses));
            } else if (action < 20) {
                BookmarkNode* child = randomChild(parent);
                child->SetName(pick(titles));
                parent.NumberIfTaken(child);
            } else if (action < 21) {
                randomChild(parent)->SetKind(kinds[random() % std::size(kinds)]);
            } else {
                // Renumbering at random moments: what a renumbering leaves is where the next
                // starts from.
                parent.NoteFileNamesStale();
                const std::vector<std::string> expected = PlainlyRenumbered(parent);
                parent.RenumberStaleFileNames();
                std::vector<std::string> actual;
                for (const BookmarkNode* child : Children(parent)) {
                    actual.push_back(child->IeName());
                }
                ASSERT_EQ(actual, expected) << "seed " << seed << " step " << step << "\n"
                                            << testing_trees::Describe(parent);
            }
        }
    }
}

TEST(BookmarkNodeTest, ASetterRefilesAChildInItsParentsIndex) {
    using Key = BookmarkNode::IndexKey;
    struct Lookup {
        Key key;
        std::string text;
    };
    struct Case {
        const char* what;
        void (*change)(BookmarkNode&);
        std::optional<Lookup> lost;  // finds the child before the change, not after
        Lookup gained;               // finds it after the change, not before
    } const kCases[] = {
        {"address",
         [](BookmarkNode& n) { n.SetUrl("http://new/"); },
         Lookup{Key::Url, "http://old/"},
         {Key::Url, "HTTP://NEW/"}},
        {"title",
         [](BookmarkNode& n) { n.SetName("New"); },
         Lookup{Key::FileName, "old"},
         {Key::FileName, "NEW"}},
        {"file name, held trimmed",
         [](BookmarkNode& n) { n.SetIeName(" Kept "); },
         Lookup{Key::FileName, "old"},
         {Key::FileName, "kept"}},
        {"kind",
         [](BookmarkNode& n) { n.SetKind(NodeKind::NewFolder); },
         std::nullopt,
         {Key::FolderName, "OLD"}},
        {"feed address",
         [](BookmarkNode& n) {
             n.SetKind(NodeKind::Feed);
             n.SetFeedUrl("http://feed/");
         },
         std::nullopt,
         {Key::FeedUrl, "http://FEED/"}},
        {"attribute",
         [](BookmarkNode& n) { n.SetAttribute("HREF", "http://new/"); },
         Lookup{Key::Url, "http://old/"},
         {Key::Url, "http://new/"}},
        {"reset",
         [](BookmarkNode& n) { n.Reset(); },
         Lookup{Key::Url, "http://old/"},
         {Key::FileName, ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        BookmarkNode folder;
        BookmarkNode* child = Add(folder, NodeKind::Link, "Old", "http://old/");
        auto finds = [&](const Lookup& lookup) {
            return folder.FirstIndexed(lookup.key, lookup.text) == child;
        };
        ASSERT_FALSE(finds(c.gained));
        ASSERT_TRUE(!c.lost || finds(*c.lost));
        c.change(*child);
        EXPECT_TRUE(finds(c.gained));
        EXPECT_TRUE(!c.lost || !finds(*c.lost));
        if (child->Kind() != NodeKind::None) {
            EXPECT_EQ(FindMatch(folder, BookmarkNode(*child)), child);
        }
    }
}

TEST(BookmarkNodeTest, APreparedNodeMergesAsAnUnpreparedOne) {
    using Key = BookmarkNode::IndexKey;
    // What PrepareToAppend() works out must give way to every change made after it.
    struct Case {
        const char* what;
        void (*change)(BookmarkNode&);
    } const kCases[] = {
        {"nothing", [](BookmarkNode&) {}},
        {"address", [](BookmarkNode& n) { n.SetUrl("http://new/"); }},
        {"title", [](BookmarkNode& n) { n.SetName("Tom &amp; Jerry"); }},
        {"file name", [](BookmarkNode& n) { n.SetIeName(" Kept "); }},
        {"kind", [](BookmarkNode& n) { n.SetKind(NodeKind::NewFolder); }},
        {"feed address",
         [](BookmarkNode& n) {
             n.SetKind(NodeKind::NewFeed);
             n.SetFeedUrl("http://feed/");
         }},
        {"attribute", [](BookmarkNode& n) { n.SetAttribute("HREF", "http://NEW/"); }},
        {"toolbar", [](BookmarkNode& n) { n.SetAttribute("PERSONAL_TOOLBAR_FOLDER", "true"); }},
        {"reset", [](BookmarkNode& n) { n.Reset(); }},
    };
    // A title whose file name is a part of it and one whose file name is built apart; a sibling
    // of the same title, which numbers the new file name, or none. "Existing" is what a changed
    // address matches.
    for (const char* title : {"Old", "A &lt;b&gt;: c"}) {
        for (const bool twin : {true, false}) {
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::string(title) + (twin ? ", twin" : "") + ", changed: " + c.what);
                BookmarkNode plain;
                BookmarkNode prepared;
                for (BookmarkNode* folder : {&plain, &prepared}) {
                    Add(*folder, NodeKind::Link, twin ? title : "Other", "http://other/");
                    Add(*folder, NodeKind::Link, "Existing", "http://new/");
                }
                BookmarkNode incoming;
                incoming.SetKind(NodeKind::NewLink);
                incoming.SetName(title);
                incoming.SetUrl("http://old/");
                BookmarkNode copy(incoming);
                std::string fileName;
                incoming.PrepareToAppend(fileName);
                c.change(incoming);
                c.change(copy);

                BookmarkNode* merged =
                    MergeChild(prepared, std::move(incoming), std::move(fileName));
                MergeChild(plain, copy);
                EXPECT_TRUE(testing_trees::SameTree(plain, prepared));
                // Filed under what it holds now: found again as itself, and under its file name.
                if (merged->Kind() != NodeKind::None) {
                    EXPECT_EQ(FindMatch(prepared, BookmarkNode(*merged)), merged);
                }
                bool filed = false;
                for (BookmarkNode* holder = prepared.FirstIndexed(Key::FileName, merged->IeKey());
                     holder != nullptr; holder = holder->NextIndexed(Key::FileName)) {
                    filed = filed || holder == merged;
                }
                EXPECT_TRUE(filed);
            }
        }
    }
}

TEST(BookmarkNodeTest, ABlankFileNameLeavesTheTitleToNameTheNode) {
    // Filed under the blank name, the first link let the second, of another address, take the
    // name its title gave it.
    BookmarkNode root;
    ParseBookset(
        "<BookSet>\n\t<link IENAME=\" \" HREF=\"a\">News</link>\n"
        "\t<link HREF=\"b\">News</link>\n</BookSet>\n",
        root);
    ASSERT_NE(root.FirstChild(), nullptr);
    EXPECT_EQ(root.FirstChild()->IeKey(), "News");
    EXPECT_EQ(root.LastChild()->IeKey(), "News 1");
}

TEST(BookmarkNodeTest, UntitledSiblingsAreNumberedFromOne) {
    BookmarkNode folder;
    std::vector<std::string> names;
    for (const char* url : {"a", "b", "c", "d"}) {
        names.push_back(Add(folder, NodeKind::Link, "", url)->IeName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "1", "2", "3"}));
}

TEST(BookmarkNodeTest, ANameChangedByAMergeIsNumberedAgainstItsSiblings) {
    // An untitled link takes a title that a later sibling already holds as its file name.
    BookmarkNode folder;
    BookmarkNode* untitled = Add(folder, NodeKind::Link, "", "u");
    BookmarkNode* other = Add(folder, NodeKind::Link, "X", "v");
    untitled->SetName("X");
    folder.NumberIfTaken(untitled);
    EXPECT_EQ(untitled->IeName(), "X 1");
    EXPECT_EQ(other->IeKey(), "X");

    // Without a conflict the key stays the name's; a file name held already is never touched.
    BookmarkNode* renamed = Add(folder, NodeKind::Link, "", "w");
    renamed->SetName("Y");
    folder.NumberIfTaken(renamed);
    EXPECT_EQ(renamed->IeName(), "");
    EXPECT_EQ(renamed->IeKey(), "Y");
    BookmarkNode* named = Add(folder, NodeKind::Link, "Z", "z");
    named->SetName("X");
    folder.NumberIfTaken(named);
    EXPECT_EQ(named->IeKey(), "Z");

    // A file name changed in place to one a sibling of another address holds is numbered too.
    named->SetIeName("x");
    folder.NumberIfTaken(named);
    EXPECT_EQ(named->IeKey(), "x 2");
}

TEST(BookmarkNodeTest, FileNamesWrittenIntoTheBooksetFileHoldFromTheFirstWrite) {
    // Read, write, read, write...: every write gives the bytes of the first one.
    const std::string kTexts[] = {
        // A name with blanks around it gives a trimmed IENAME.
        "<BookSet>\n\t<link HREF=\"a\"> News </link>\n\t<link HREF=\"b\">  News  </link>\n"
        "</BookSet>\n",
        // Untitled links, numbered.
        "<BookSet>\n\t<link HREF=\"a\"></link>\n\t<link HREF=\"b\"></link>\n"
        "\t<link HREF=\"c\"></link>\n</BookSet>\n",
        // An untitled link takes a name that a later sibling holds.
        "<BookSet>\n\t<link HREF=\"u\"></link>\n\t<link IENAME=\"X\" HREF=\"v\">X</link>\n"
        "\t<link IENAME=\"X\" HREF=\"u\">X</link>\n</BookSet>\n",
        // A link and a feed without a site address, of one title: the feed is numbered apart.
        "<BookSet>\n\t<link>N</link>\n\t<link FEEDURL=\"f\">N</link>\n</BookSet>\n",
        // An untitled link without address takes a shorter stored file name that a link of
        // another address holds.
        "<BookSet>\n\t<link IENAME=\"Home\" HREF=\"a\">A</link>\n"
        "\t<link IENAME=\"Home page\"></link>\n\t<link IENAME=\"Home\">T</link>\n"
        "</BookSet>\n",
        // A toolbar folder with an address and no name, written with the title of the toolbar,
        // beside a folder of that title: a folder's file holds no address.
        "<BookSet>\n\t<folder PERSONAL_TOOLBAR_FOLDER=\"true\" HREF=\"0\"></folder>\n"
        "\t<folder NAME=\"Bookmarks Toolbar Folder\"></folder>\n</BookSet>\n",
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        BookmarkNode first;
        ParseBookset(text, first);
        const std::string written = FormatBookset(first, "B");
        EXPECT_EQ(written.find("IENAME=\" "), std::string::npos) << written;
        for (int again = 0; again < 2; ++again) {
            BookmarkNode next;
            ParseBookset(written, next);
            EXPECT_EQ(FormatBookset(next, "B"), written);
        }
    }
}

TEST(BookmarkNodeTest, AppendChildNumbersAfterRemovalAndReindex) {
    BookmarkNode folder;
    Add(folder, NodeKind::Link, "Home", "a");
    BookmarkNode* second = Add(folder, NodeKind::Link, "Home", "b");
    ASSERT_EQ(second->IeName(), "Home 1");
    folder.RemoveChild(folder.FirstChild());
    BookmarkNode* third = Add(folder, NodeKind::Link, "Home", "c");
    EXPECT_EQ(third->IeName(), "Home") << "the removed child no longer holds its name";

    second->SetIeName("Renamed");
    BookmarkNode* fourth = Add(folder, NodeKind::Link, "Home 1", "d");
    EXPECT_EQ(fourth->IeName(), "Home 1");
}

TEST(BookmarkNodeTest, RemoveChildKeepsTheChain) {
    BookmarkNode folder;
    BookmarkNode* a = Add(folder, NodeKind::Link, "a", "a");
    BookmarkNode* b = Add(folder, NodeKind::Link, "b", "b");
    BookmarkNode* c = Add(folder, NodeKind::Link, "c", "c");

    EXPECT_EQ(folder.RemoveChild(c), nullptr);
    EXPECT_EQ(folder.LastChild(), b);
    BookmarkNode* d = Add(folder, NodeKind::Link, "d", "d");
    EXPECT_EQ(Children(folder), (std::vector<const BookmarkNode*>{a, b, d}));

    EXPECT_EQ(folder.RemoveChild(a), b);
    BookmarkNode stranger;
    EXPECT_EQ(folder.RemoveChild(&stranger), nullptr);
    EXPECT_EQ(Children(folder), (std::vector<const BookmarkNode*>{b, d}));

    folder.RemoveChild(b);
    folder.RemoveChild(d);
    EXPECT_EQ(folder.FirstChild(), nullptr);
    EXPECT_EQ(folder.LastChild(), nullptr);
}

TEST(BookmarkNodeTest, WideAndDeepTreesAreDestroyedWithoutRecursingPerSibling) {
    // In a child process, so that a stack overflow fails this expectation instead of the run.
    EXPECT_EXIT(
        {
            auto root = std::make_unique<BookmarkNode>();
            BookmarkNode* folder = Add(*root, NodeKind::Folder, "wide");
            for (int i = 0; i < 200000; ++i) {
                Add(*folder, NodeKind::Link, std::to_string(i), std::to_string(i));
            }
            BookmarkNode* deep = root.get();
            for (int i = 0; i < kMaxFolderDepth; ++i) {
                deep = Add(*deep, NodeKind::Folder, "d");
            }
            root.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(BookmarkNodeTest, CopyTakesAttributesOnlyAndResetClearsThem) {
    BookmarkNode folder;
    folder.SetKind(NodeKind::NewFolder);
    folder.SetName("f");
    folder.seenCount = 3;
    folder.ieNameFixed = true;
    folder.SetFromFavorites(true);
    folder.addDate = 7;
    Add(folder, NodeKind::Link, "child", "u");

    BookmarkNode copy(folder);
    EXPECT_EQ(copy.FirstChild(), nullptr);
    EXPECT_EQ(copy.Name(), "f");
    EXPECT_EQ(copy.seenCount, 3);
    EXPECT_TRUE(copy.ieNameFixed && copy.FromFavorites());
    EXPECT_EQ(copy.addDate, 7);

    folder.Reset();
    EXPECT_EQ(folder.Kind(), NodeKind::None);
    EXPECT_EQ(folder.seenCount, 1);
    EXPECT_FALSE(folder.ieNameFixed || folder.FromFavorites());
    EXPECT_EQ(folder.Name(), "");
    EXPECT_EQ(folder.addDate, 0);
    EXPECT_NE(folder.FirstChild(), nullptr) << "children are left alone";
}

TEST(BookmarkNodeTest, SetAttribute) {
    struct Case {
        NodeKind kind;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string expected;  // Describe() of the node
    } const kCases[] = {
        {NodeKind::NewLink,
         {{"href", "a&amp;b"}, {"FeedUrl", "f&lt;"}},
         "4 name=[] url=[a&b] feed=[f<]"},
        {NodeKind::NewLink,
         {{"ID", "x"}, {"FOLDED", ""}},
         "4 name=[] url=[] tags=[ID=\"x\" FOLDED]"},
        {NodeKind::NewLink, {{"NAME", "n"}}, "4 name=[] url=[] tags=[NAME=\"n\"]"},
        {NodeKind::NewFolder, {{"NAME", "a &amp; b"}}, "5 name=[a &amp; b] url=[]"},
        {NodeKind::NewLink, {{"PERSONAL_TOOLBAR_FOLDER", "tRuE"}}, "3 name=[] url=[]"},
        {NodeKind::NewFolder,
         {{"PERSONAL_TOOLBAR_FOLDER", "false"}},
         "5 name=[] url=[] tags=[PERSONAL_TOOLBAR_FOLDER=\"false\"]"},
        {NodeKind::NewLink,
         {{"ADD_DATE", "12x"}, {"LAST_VISIT", "abc"}, {"LAST_MODIFIED", "99999999999"}},
         "4 name=[] url=[] dates=12/0/2147483647"},
        {NodeKind::NewLink,
         {{"ADD_DATE", "-5"}, {"LAST_VISIT", "-99999999999"}, {"LAST_MODIFIED", "7"}},
         "4 name=[] url=[] dates=0/0/7"},
        // Milliseconds above 10^11, microseconds above 10^14, as some exporters write them.
        {NodeKind::NewLink,
         {{"ADD_DATE", "1700000000123"},
          {"LAST_VISIT", "1700000000123456"},
          {"LAST_MODIFIED", "100000000000"}},
         "4 name=[] url=[] dates=1700000000/1700000000/2147483647"},
        {NodeKind::NewFolder,
         {{"ADD_DATE", "100000000001"},
          {"LAST_VISIT", "100000000000001"},
          {"LAST_MODIFIED", "99999999999999999999"}},
         "5 name=[] url=[] dates=100000000/100000000/2147483647"},
        {NodeKind::NewFeed,
         {{"HREF", "http://a/\r\nb\n"}, {"FEEDURL", "\rf"}},
         "6 name=[] url=[http://a/b] feed=[f]"},
        {NodeKind::NewLink,
         {{"IENAME", "first&amp;"}, {"IENAME", "second"}},
         "4 name=[] url=[] ie=[first&]"},
        {NodeKind::NewLink,
         {{"a", "1"}, {"MOZILLATAGS", "x=&quot;1&quot;"}, {"b", "2"}},
         "4 name=[] url=[] tags=[x=\"1\" b=\"2\"]"},
        {NodeKind::NewLink,
         {{"SHORTCUTURL", "k&amp;"}, {"DESCRIPTION", "d&amp; "}},
         "4 name=[] url=[] key=[k&amp;] desc=[d&amp; ]"},
    };
    for (const Case& c : kCases) {
        BookmarkNode root;
        auto node = MakeNode(c.kind, "");
        for (const auto& [attrName, value] : c.attributes) {
            node->SetAttribute(attrName, value);
        }
        root.AppendChild(std::move(node));
        EXPECT_EQ(testing_trees::Describe(root), c.expected + " seen=1\n");
    }
}

}  // namespace
