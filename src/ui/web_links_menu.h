// WebLinksMenu: the tray's menu of every folder and link of the Bookset, filled as it is browsed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <wx/bitmap.h>

#include "ui/web_link_tree.h"

class wxMenu;
class wxMenuItem;

// Entry k of the tree has the command identifier 6000 + k; the identifiers skip 10001-10008,
// the tray's own commands, so that every entry of a Bookset of any size opens its link.
int WebLinkCommandId(size_t k);
// The entry behind a command identifier; none for identifiers that are no entry's.
std::optional<size_t> WebLinkEntry(int id);

// The menu holds the entries directly below the root, then a separator and "Corvonest Home".
// A folder's sub-menu is filled only when it is about to open, so that a menu over a Bookset of
// 100,000 links is built in an instant and holds only what is being looked at. A folder with
// more than kMaxItemsPerMenu entries shows them in sub-menus of consecutive entries labelled
// with their places ("1-500", "501-1000", ...), nested as deep as needed. GUI thread.
class WebLinksMenu {
public:
    static constexpr size_t kMaxItemsPerMenu = 500;

    explicit WebLinksMenu(std::shared_ptr<const WebLinkTree> tree);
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

    // The address entry `id` opens; empty for folders and for identifiers that are no entry.
    std::string UrlOfCommand(int id) const;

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

    std::shared_ptr<const WebLinkTree> tree;
    std::unique_ptr<wxMenu> menu;
    wxBitmap folderBitmap;
    wxBitmap fileBitmap;
    // Sub-menus not filled yet and what goes into them.
    std::unordered_map<wxMenu*, Content> unfilled;
};
