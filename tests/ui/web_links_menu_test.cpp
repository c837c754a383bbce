// Tests of the web links menu: its items, the sub-menus filled as they open, big folders.
#include "ui/web_links_menu.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/product_site.h"
#include "support/bookmark_trees.h"
#include "ui/command_ids.h"

namespace {

using testing_trees::Add;

// Each item of `menu` as "id label" (the label as the menu shows it), "sub id label" for an item
// with a sub-menu and "-" for a separator.
std::vector<std::string> Items(const wxMenu& menu) {
    std::vector<std::string> items;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            items.push_back("-");
            continue;
        }
        // GetItemLabelText drops mnemonic markers, so the "&&" that MenuTitle makes from "&amp;"
        // reads here as a single "&".
        items.push_back((item->IsSubMenu() ? "sub " : "") + std::to_string(item->GetId()) + " " +
                        std::string(item->GetItemLabelText().utf8_str()));
    }
    return items;
}

// Positions count separators as items too.
wxMenu& SubMenuAt(wxMenu& menu, size_t position) {
    return *menu.FindItemByPosition(position)->GetSubMenu();
}

// The menu receives the tree as a shared pointer to const.
std::shared_ptr<const WebLinkTree> TreeOf(const BookmarkNode& root) {
    return std::make_shared<const WebLinkTree>(root);
}

// A folder, a link and a folder holding two links.
std::unique_ptr<BookmarkNode> SmallBookset() {
    auto root = std::make_unique<BookmarkNode>();
    BookmarkNode* folder = Add(*root, NodeKind::Folder, "F");
    Add(*folder, NodeKind::Link, "a", "http://a/");
    Add(*folder, NodeKind::Link, "Tom &amp; Jerry", "http://b/");
    Add(*root, NodeKind::Link, "c", "http://c/");
    return root;
}

// Top items are numbered from 6000 in tree order, with the folder first. The home item has its own
// command identifier and the default site as its help text, and each link's help text is its URL.
TEST(WebLinksMenu, HoldsTheTopEntriesThenASeparatorAndHome) {
    const auto root = SmallBookset();
    WebLinksMenu links(TreeOf(*root));
    EXPECT_EQ(Items(links.Menu()),
              (std::vector<std::string>{"sub 6000 F", "6001 c", "-", "10008 Corvonest Home"}));
    const wxMenuItem* home = links.Menu().FindItem(kHomeCommand);
    EXPECT_EQ(home->GetHelp(), kDefaultProductSite);
    EXPECT_EQ(links.Menu().FindItem(6001)->GetHelp(), "http://c/");
    EXPECT_TRUE(links.Menu().FindItem(6000)->GetBitmap().IsOk());
    EXPECT_TRUE(links.Menu().FindItem(6001)->GetBitmap().IsOk());
    EXPECT_TRUE(home->GetBitmap().IsOk());
}

TEST(WebLinksMenu, FillsAFolderWhenItOpensAndForgetsItWhenCollapsed) {
    const auto root = SmallBookset();
    WebLinksMenu links(TreeOf(*root));
    wxMenu& folder = SubMenuAt(links.Menu(), 0);
    // A folder's sub-menu starts empty and is filled only when FillSubMenu is called for it.
    // Collapse empties it again, so the next opening fills it anew.
    EXPECT_EQ(folder.GetMenuItemCount(), 0u);
    links.FillSubMenu(folder);
    links.FillSubMenu(folder);  // a second opening adds nothing
    EXPECT_EQ(Items(folder), (std::vector<std::string>{"6000 a", "6001 Tom & Jerry"}));

    links.Collapse();
    EXPECT_EQ(SubMenuAt(links.Menu(), 0).GetMenuItemCount(), 0u);
    links.FillSubMenu(SubMenuAt(links.Menu(), 0));
    EXPECT_EQ(SubMenuAt(links.Menu(), 0).GetMenuItemCount(), 2u);
}

TEST(WebLinksMenu, OpensTheAddressOfALinkAndNothingElse) {
    const auto root = SmallBookset();
    WebLinksMenu links(TreeOf(*root));
    wxMenu& top = links.Menu();
    wxMenu& folder = SubMenuAt(top, 0);
    links.FillSubMenu(folder);
    struct Case {
        const wxMenu* menu;
        int id;
        std::string url;
    } kCases[] = {
        {&folder, 6001, "http://b/"},  // the same identifier means another entry in another menu
        {&top, 6001, "http://c/"},
        {&top, 6000, ""},  // a folder
        {&top, 6002, ""},  // no such item
        {&top, kHomeCommand, ""},
        {nullptr, 6001, ""},
    };
    // UrlOfItem needs the menu as well as the identifier, because each sub-menu numbers its items
    // from 6000 again. Folders, unknown identifiers, the home item, a null menu and a menu not
    // built by this object all give "".
    for (const Case& c : kCases) {
        EXPECT_EQ(links.UrlOfItem(c.menu, c.id), c.url) << c.id;
    }
    wxMenu other;
    EXPECT_EQ(links.UrlOfItem(&other, 6001), "");
}

TEST(WebLinksMenu, EmptyBooksetAndNoBooksetYet) {
    BookmarkNode empty;
    WebLinksMenu links(TreeOf(empty));
    // With no entries only the separator and home remain; HomeOnly has no separator at all.
    EXPECT_EQ(Items(links.Menu()), (std::vector<std::string>{"-", "10008 Corvonest Home"}));
    EXPECT_EQ(Items(*WebLinksMenu::HomeOnly()), (std::vector<std::string>{"10008 Corvonest Home"}));
}

// 1201 links are split into runs of 500, labelled by first and last position counted from 1 and
// joined by an en dash. The third run holds 1001–1201; its items are numbered from 6000, so link
// 1201 gets 6200. A run item has no URL.
TEST(WebLinksMenu, DividesABigFolderIntoRunsOfConsecutiveEntries) {
    BookmarkNode root;
    BookmarkNode* big = Add(root, NodeKind::Folder, "Big");
    for (int i = 1; i <= 1201; ++i) {
        Add(*big, NodeKind::Link, "link " + std::to_string(i),
            "http://example.org/" + std::to_string(i));
    }
    WebLinksMenu links(TreeOf(root));
    wxMenu& folder = SubMenuAt(links.Menu(), 0);
    links.FillSubMenu(folder);
    EXPECT_EQ(Items(folder),
              (std::vector<std::string>{"sub 6000 1\u2013500", "sub 6001 501\u20131000",
                                        "sub 6002 1001\u20131201"}));
    EXPECT_EQ(links.UrlOfItem(&folder, 6002), "");
    wxMenu& last = SubMenuAt(folder, 2);
    links.FillSubMenu(last);
    ASSERT_EQ(last.GetMenuItemCount(), 201u);
    EXPECT_EQ(Items(last).front(), "6000 link 1001");
    EXPECT_EQ(Items(last).back(), "6200 link 1201");
    EXPECT_EQ(links.UrlOfItem(&last, 6200), "http://example.org/1201");
}

// The labels show 500 items per menu, so this is 500×500+1 = 250001 links. The top menu holds one
// run of 250000, itself 500 runs of 500, and a run of the single last link. The last inner run
// covers positions 249501–250000; its last link is named "link 249999" because names start at 0.
TEST(WebLinksMenu, NestsRunsWhenOneMenuCannotHoldThemAll) {
    BookmarkNode root;
    const size_t count = WebLinksMenu::kMaxItemsPerMenu * WebLinksMenu::kMaxItemsPerMenu + 1;
    for (size_t i = 0; i < count; ++i) {
        Add(root, NodeKind::Link, "link " + std::to_string(i), "http://x/" + std::to_string(i));
    }
    WebLinksMenu links(TreeOf(root));
    EXPECT_EQ(Items(links.Menu()),
              (std::vector<std::string>{"sub 6000 1\u2013250000", "sub 6001 250001\u2013250001",
                                        "-", "10008 Corvonest Home"}));
    wxMenu& first = SubMenuAt(links.Menu(), 0);
    links.FillSubMenu(first);
    ASSERT_EQ(first.GetMenuItemCount(), 500u);
    EXPECT_EQ(Items(first).back(), "sub 6499 249501\u2013250000");
    wxMenu& inner = SubMenuAt(first, 499);
    links.FillSubMenu(inner);
    EXPECT_EQ(Items(inner).back(), "6499 link 249999");
    EXPECT_EQ(links.UrlOfItem(&inner, 6499), "http://x/249999");

    // The last entry, past any number the toolkit would give an item, still opens.
    wxMenu& rest = SubMenuAt(links.Menu(), 1);
    // The single item of the last run gets 6000, even though it is entry 250000, because
    // identifiers restart in each sub-menu.
    links.FillSubMenu(rest);
    EXPECT_EQ(Items(rest), (std::vector<std::string>{"6000 link 250000"}));
    EXPECT_EQ(links.UrlOfItem(&rest, 6000), "http://x/250000");
}

}  // namespace
