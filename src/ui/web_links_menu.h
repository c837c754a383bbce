// WebLinksMenu: the tray's menu of every folder and link of the Bookset, filled as it is browsed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>

#include "app/product_site.h"
#include "ui/web_link_tree.h"

class wxMenu;
class wxMenuItem;

// The menu holds the entries directly below the root, then a separator and "Corvonest Home".
// A folder's sub-menu is filled only when it is about to open, so that a menu over a Bookset of
// 100,000 links is built in an instant and holds only what is being looked at. A folder with
// more than kMaxItemsPerMenu entries shows them in sub-menus of consecutive entries labelled
// with their places ("1-500", "501-1000", ...), nested as deep as needed.
//
// The toolkit takes menu identifiers below 32767 only, too few to number the entries of a big
// Bookset, so an item's identifier is kFirstItemId plus its place in its own menu, and the menu
// together with the identifier tells the entry. GUI thread.
class WebLinksMenu {
public:
    static constexpr size_t kMaxItemsPerMenu = 500;
    static constexpr int kFirstItemId = 6000;
    static constexpr int kLastItemId = kFirstItemId + static_cast<int>(kMaxItemsPerMenu) - 1;

    // `homeSite` is the product web site the "Corvonest Home" item names.
    explicit WebLinksMenu(std::shared_ptr<const WebLinkTree> tree,
                          std::string homeSite = kDefaultProductSite);
    WebLinksMenu(const WebLinksMenu&) = delete;
    WebLinksMenu& operator=(const WebLinksMenu&) = delete;
    ~WebLinksMenu();

    wxMenu& Menu() { return *menu; }
    const WebLinkTree& Tree() const { return *tree; }

    // Fills `subMenu` with its entries when it is one of this menu's and still empty; called
    // when it is about to open.
    void FillSubMenu(wxMenu& subMenu);

    // Starts again from the entries below the root alone, giving back what browsing filled in.
    // Not while the menu is shown.
    void Collapse();

    // The address the item `id` of `menu` (this menu or one of its sub-menus) opens; empty
    // for folders and for whatever is no entry of this menu.
    std::string UrlOfItem(const wxMenu* menu, int id) const;

    // The temporary menu shown before the first Bookset was loaded: "Corvonest Home" alone.
    static std::unique_ptr<wxMenu> HomeOnly();

private:
    // What a sub-menu holds: at most `count` entries from `first` on that lie directly in the
    // same folder, which ends at `end`; `position` is the place of `first` in that folder.
    struct Content {
        size_t first = 0;
        size_t end = 0;
        size_t count = 0;
        size_t position = 1;
    };

    void Build();
    void AddEntries(wxMenu& target, const Content& content);
    void AddEntry(wxMenu& target, size_t k);
    void AddSubMenu(wxMenu& target, wxMenuItem* item, wxMenu* subMenu, const Content& content);
    // The identifier of the next item of `target`, which stands for `entry`.
    int NextItemId(const wxMenu& target, size_t entry);

    std::shared_ptr<const WebLinkTree> tree;
    std::string homeSite;
    wxBitmap folderBitmap;
    wxBitmap fileBitmap;
    std::unique_ptr<wxMenu> menu;
    // Sub-menus not filled yet and what goes into them.
    std::unordered_map<wxMenu*, Content> unfilled;
    // For every filled menu, the entry behind each of its items by place (kNoEntry for a run
    // of entries).
    std::unordered_map<const wxMenu*, std::vector<size_t>> entriesOf;
};
