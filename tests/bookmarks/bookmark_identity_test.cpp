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
#include "support/places_fixture.h"
#include "support/temp_folder.h"

namespace {

using testing_trees::Add;
using testing_trees::FakeRun;
using testing_trees::MakeNode;

// A node of a place: its kind, name, address and feed address.
struct Step {
    // One step of a path from the root, turned into a node by IdentityOf.
    NodeKind kind;
    std::string name;
    std::string url;
    std::string feedUrl;
};

// Starts from kRootIdentity and chains ChildIdentity down the steps, so an identity depends on
// every ancestor; for example, link A inside News differs from link A at the top.
uint64_t IdentityOf(const std::vector<Step>& place) {
    uint64_t identity = kRootIdentity;
    for (const Step& step : place) {
        auto node = MakeNode(step.kind, step.name, step.url);
        node->SetFeedUrl(step.feedUrl);
        identity = ChildIdentity(identity, *node);
    }
    return identity;
}

// Sorted and with duplicates removed, so two trees compare as sets of identities.
std::vector<uint64_t> SortedIdentities(const BookmarkNode& root) {
    std::vector<uint64_t> identities;
    CollectIdentities(root, identities);
    std::sort(identities.begin(), identities.end());
    identities.erase(std::unique(identities.begin(), identities.end()), identities.end());
    return identities;
}

// Only the folder and link steps decide; the New kinds match their plain kinds, for example Link
// and NewLink.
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

// Positions 0, 6, 7, 8 and 16 fall at the edges of the text's eight-byte words; across all 65536
// byte pairs, two identities may match only when LowerAscii makes the bytes equal, so bytes above
// 127 are never folded.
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
    // An embedded NUL counts, so "ab" followed by NUL differs from "ab".
    EXPECT_NE(IdentityOf({{NodeKind::Link, "", std::string("ab\0", 3), ""}}),
              IdentityOf({{NodeKind::Link, "", "ab", ""}}));
}

// Both trees are written as Netscape text and as Bookset XML and read back, and each reading must
// give the same set of identities, escaped names and empty addresses included.
TEST(BookmarkIdentityTest, IdentitiesSurviveTheBookmarkFiles) {
    // A Firefox export, and a tree with what the formats have to escape or leave out.
    BookmarkNode exported;
    FakeRun exportedRun(&exported);
    ASSERT_TRUE(LoadBookmarks(BrowserType::Firefox,
                              std::string(CORVONEST_TEST_DATA) + "/netscape/firefox_export.html",
                              exported, exportedRun));
    BookmarkNode built;
    BookmarkNode* toolbar = Add(built, NodeKind::ToolbarFolder, "Links");
    Add(*toolbar, NodeKind::Link, "Bar", "http://bar/");
    BookmarkNode* quoted = Add(built, NodeKind::Folder, "Say &quot;hi&quot; &amp; &lt;b&gt;");
    Add(*quoted, NodeKind::Link, "Q", "http://q/?a=\"1\"&b=2");
    Add(*quoted, NodeKind::Link, "No address", "");
    BookmarkNode* feed = Add(*quoted, NodeKind::Feed, "Feed", "http://site/");
    feed->SetFeedUrl("http://site/rss");
    Add(*Add(built, NodeKind::Folder, "Empty"), NodeKind::Folder, "Inner");

    for (BookmarkNode* tree : {&exported, &built}) {
        const std::vector<uint64_t> identities = SortedIdentities(*tree);
        // More than five distinct identities, so the comparison covers more than a trivial tree.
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

// A tree with what Chromium and places cannot hold, and with top-level folders of the names
// `rootNames` that their stores write as roots of their own.
void BuildUnholdable(BookmarkNode& root, const std::vector<std::string>& rootNames) {
    // A toolbar folder, links without address or scheme, a feed, a None node, a nested toolbar
    // folder, folders named like the stores' own roots, an empty folder and a chain 95 levels
    // deep.
    Add(*Add(root, NodeKind::ToolbarFolder, "Bar"), NodeKind::Link, "On the bar", "http://bar/");
    BookmarkNode* mixed = Add(root, NodeKind::Folder, "Mixed");
    Add(*mixed, NodeKind::Link, "Kept", "http://kept/");
    Add(*mixed, NodeKind::Link, "No address", "");
    Add(*mixed, NodeKind::Link, "No scheme", "example.org");
    Add(*mixed, NodeKind::Feed, "Feed", "http://site/")->SetFeedUrl("http://site/rss");
    Add(*mixed, NodeKind::None, "Nothing", "http://nothing/");
    Add(*Add(*mixed, NodeKind::ToolbarFolder, "Nested bar"), NodeKind::Link, "Nested",
        "http://nested/");
    for (const std::string& name : rootNames) {
        Add(*Add(root, NodeKind::Folder, name), NodeKind::Link, "No address", "");
    }
    Add(root, NodeKind::Folder, "Empty");
    BookmarkNode* deep = &root;
    for (int level = 1; level <= 95; ++level) {
        deep = Add(*deep, NodeKind::Folder, "Level " + std::to_string(level));
        Add(*deep, NodeKind::Link, "At", "http://deep/" + std::to_string(level));
    }
}

// Each store reports which identities it holds when saved, and each is then read back.
TEST(BookmarkIdentityTest, ChromiumAndPlacesHoldOnlyWhatTheyGiveBack) {
    const struct Kind {
        BrowserType kind;
        std::vector<std::string> rootNames;
    } kKinds[] = {
        {BrowserType::Chromium, {"Mobile bookmarks"}},
        {BrowserType::FirefoxPlaces, {"Other Bookmarks", "Mobile Bookmarks"}},
    };
    TempFolder folder;
    int written = 0;
    for (const Kind& k : kKinds) {
        for (bool exported : {true, false}) {
            SCOPED_TRACE(std::string(exported ? "Firefox export" : "built tree") + ", kind " +
                         std::to_string(BrowserTypeNumber(k.kind)));
            BookmarkNode tree;
            FakeRun run(&tree);
            if (exported) {
                ASSERT_TRUE(LoadBookmarks(
                    BrowserType::Firefox,
                    std::string(CORVONEST_TEST_DATA) + "/netscape/firefox_export.html", tree, run));
            } else {
                BuildUnholdable(tree, k.rootNames);
            }
            // Each save goes to a fresh numbered file in the folder.
            const std::string path = folder / std::to_string(++written);
            // A places store is written into an existing empty database, created first; a Chromium
            // file is written from scratch.
            ASSERT_TRUE(k.kind != BrowserType::FirefoxPlaces ||
                        places_fixture::CreateEmpty(path, 80));
            HeldIdentities held;
            ASSERT_TRUE(BookmarkSaver(&tree, run).Save(k.kind, path, "", &held))
                << ::testing::PrintToString(run.problems);
            // Sorted and deduplicated like SortedIdentities, as std::includes and binary_search
            // need.
            std::sort(held.begin(), held.end());
            held.erase(std::unique(held.begin(), held.end()), held.end());

            BookmarkNode readBack;
            FakeRun readRun(&readBack);
            ASSERT_TRUE(LoadBookmarks(k.kind, path, readBack, readRun));
            const std::vector<uint64_t> given = SortedIdentities(readBack);
            // Claiming a node the store does not give back would delete it everywhere.
            EXPECT_TRUE(std::includes(given.begin(), given.end(), held.begin(), held.end()));
            if (exported) {
                // An exported tree holds only what both stores keep, so what they claim and what
                // they give back must match exactly.
                EXPECT_EQ(held, given);
                continue;
            }
            // The Mixed folder and its Kept link must be claimed even though their unholdable
            // siblings are not.
            const uint64_t mixed = IdentityOf({{NodeKind::Folder, "Mixed", "", ""}});
            const uint64_t kept = IdentityOf(
                {{NodeKind::Folder, "Mixed", "", ""}, {NodeKind::Link, "", "http://kept/", ""}});
            for (uint64_t identity : {mixed, kept}) {
                EXPECT_TRUE(std::binary_search(held.begin(), held.end(), identity));
            }
        }
    }
}

TEST(BookmarkIdentityTest, CollectedDownToTheDepthTheReadersKeep) {
    BookmarkNode root;
    // A node of kind None, then a chain three folder levels deeper than kMaxFolderDepth, all named
    // "d", so each level differs only through its ancestors.
    Add(root, NodeKind::None, "Nothing", "n");
    BookmarkNode* folder = &root;
    for (int level = 0; level < kMaxFolderDepth + 3; ++level) {
        folder = Add(*folder, NodeKind::Folder, "d");
    }
    std::vector<uint64_t> identities;
    CollectIdentities(root, identities);
    // Exactly kMaxFolderDepth identities: collection does not follow the chain down past the depth
    // limit.
    EXPECT_EQ(identities.size(), static_cast<size_t>(kMaxFolderDepth));
}

}  // namespace
