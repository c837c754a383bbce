// Tests of bookmark identities: what the merge takes for one bookmark has one identity, and the
// identities of a tree survive writing it to a file and reading it back.
#include "bookmarks/bookmark_identity.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookset_file.h"
#include "bookmarks/netscape_file.h"
#include "platform/ascii_text.h"
#include "support/bookmark_trees.h"

namespace {

using testing_trees::Add;
using testing_trees::FakeRun;
using testing_trees::MakeNode;

// A node of a place: its kind, name, address and feed address.
struct Step {
    NodeKind kind;
    std::string name;
    std::string url;
    std::string feedUrl;
};

uint64_t IdentityOf(const std::vector<Step>& place) {
    uint64_t identity = kRootIdentity;
    for (const Step& step : place) {
        auto node = MakeNode(step.kind, step.name, step.url);
        node->feedUrl = step.feedUrl;
        identity = ChildIdentity(identity, *node);
    }
    return identity;
}

std::vector<uint64_t> SortedIdentities(const BookmarkNode& root) {
    std::vector<uint64_t> identities;
    CollectIdentities(root, identities);
    std::sort(identities.begin(), identities.end());
    identities.erase(std::unique(identities.begin(), identities.end()), identities.end());
    return identities;
}

TEST(BookmarkIdentityTest, WhatTheMergeTakesForOneBookmarkHasOneIdentity) {
    const Step folder{NodeKind::Folder, "News", "", ""};
    struct Case {
        const char* what;
        std::vector<Step> a;
        std::vector<Step> b;
        bool same;
    } const kCases[] = {
        {"addresses differing in letter case",
         {{NodeKind::Link, "A", "http://X.example/", ""}},
         {{NodeKind::NewLink, "B", "http://x.example/", ""}},
         true},
        {"folder names differing in letter case",
         {{NodeKind::Folder, "News", "", ""}},
         {{NodeKind::NewFolder, "nEWS", "", ""}},
         true},
        {"toolbar folders of any name",
         {{NodeKind::ToolbarFolder, "Links", "", ""}},
         {{NodeKind::ToolbarFolder, "Bookmarks Toolbar Folder", "", ""}},
         true},
        {"feeds by feed address, not site or name",
         {{NodeKind::Feed, "A", "http://a/", "http://F/rss"}},
         {{NodeKind::NewFeed, "B", "http://b/", "http://f/rss"}},
         true},
        {"the same link in folders differing in letter case",
         {folder, {NodeKind::Link, "A", "http://a/", ""}},
         {{NodeKind::NewFolder, "news", "", ""}, {NodeKind::NewLink, "A", "http://a/", ""}},
         true},
        {"one address in two folders",
         {folder, {NodeKind::Link, "A", "http://a/", ""}},
         {{NodeKind::Folder, "Old", "", ""}, {NodeKind::Link, "A", "http://a/", ""}},
         false},
        {"in a folder and at the top",
         {folder, {NodeKind::Link, "A", "http://a/", ""}},
         {{NodeKind::Link, "A", "http://a/", ""}},
         false},
        {"a link and a folder with one text",
         {{NodeKind::Link, "x", "x", ""}},
         {{NodeKind::Folder, "x", "", ""}},
         false},
        {"a link and a feed with one address",
         {{NodeKind::Link, "x", "http://a/", ""}},
         {{NodeKind::Feed, "x", "", "http://a/"}},
         false},
        {"a toolbar folder and a folder named like it",
         {{NodeKind::ToolbarFolder, "Links", "", ""}},
         {{NodeKind::Folder, "Links", "", ""}},
         false},
        {"addresses differing in one byte",
         {{NodeKind::Link, "A", "http://a/1", ""}},
         {{NodeKind::Link, "A", "http://a/2", ""}},
         false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IdentityOf(c.a) == IdentityOf(c.b), c.same) << c.what;
    }
}

TEST(BookmarkIdentityTest, OnlyAsciiLettersIgnoreTheirCase) {
    // Every pair of byte values at places in and between the eight-byte words of a text.
    for (size_t at : {0u, 6u, 7u, 8u, 16u}) {
        std::vector<uint64_t> identities(256);
        for (int b = 0; b < 256; ++b) {
            std::string url = "http://Example.ORG/x";
            url[at] = static_cast<char>(b);
            identities[static_cast<size_t>(b)] = IdentityOf({{NodeKind::Link, "", url, ""}});
        }
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                const bool same =
                    LowerAscii(static_cast<char>(b)) == LowerAscii(static_cast<char>(c));
                ASSERT_EQ(identities[static_cast<size_t>(b)] == identities[static_cast<size_t>(c)],
                          same)
                    << "bytes " << b << " and " << c << " at " << at;
            }
        }
    }
    EXPECT_NE(IdentityOf({{NodeKind::Link, "", std::string("ab\0", 3), ""}}),
              IdentityOf({{NodeKind::Link, "", "ab", ""}}));
}

TEST(BookmarkIdentityTest, IdentitiesSurviveTheBookmarkFiles) {
    // A Firefox export, and a tree with what the formats have to escape or leave out.
    BookmarkNode exported;
    FakeRun exportedRun(&exported);
    ASSERT_TRUE(LoadBookmarks(source_kind::kFirefox,
                              std::string(CORVONEST_TEST_DATA) + "/netscape/firefox_export.html",
                              exported, exportedRun));
    BookmarkNode built;
    BookmarkNode* toolbar = Add(built, NodeKind::ToolbarFolder, "Links");
    Add(*toolbar, NodeKind::Link, "Bar", "http://bar/");
    BookmarkNode* quoted = Add(built, NodeKind::Folder, "Say &quot;hi&quot; &amp; &lt;b&gt;");
    Add(*quoted, NodeKind::Link, "Q", "http://q/?a=\"1\"&b=2");
    Add(*quoted, NodeKind::Link, "No address", "");
    BookmarkNode* feed = Add(*quoted, NodeKind::Feed, "Feed", "http://site/");
    feed->feedUrl = "http://site/rss";
    Add(*Add(built, NodeKind::Folder, "Empty"), NodeKind::Folder, "Inner");

    for (BookmarkNode* tree : {&exported, &built}) {
        const std::vector<uint64_t> identities = SortedIdentities(*tree);
        ASSERT_GT(identities.size(), 5u);

        BookmarkNode fromNetscape;
        FakeRun netscapeRun(&fromNetscape);
        const std::string text = FormatNetscape(*tree);
        ASSERT_TRUE(ReadNetscape(text, fromNetscape, netscapeRun));
        EXPECT_EQ(SortedIdentities(fromNetscape), identities) << text;

        BookmarkNode fromBookset;
        const std::string xml = FormatBookset(*tree, "default");
        ASSERT_TRUE(ParseBookset(xml, fromBookset));
        EXPECT_EQ(SortedIdentities(fromBookset), identities) << xml;
    }
}

TEST(BookmarkIdentityTest, CollectedDownToTheDepthTheReadersKeep) {
    BookmarkNode root;
    Add(root, NodeKind::None, "Nothing", "n");
    BookmarkNode* folder = &root;
    for (int level = 0; level < kMaxFolderDepth + 3; ++level) {
        folder = Add(*folder, NodeKind::Folder, "d");
    }
    std::vector<uint64_t> identities;
    CollectIdentities(root, identities);
    EXPECT_EQ(identities.size(), static_cast<size_t>(kMaxFolderDepth));
}

}  // namespace
