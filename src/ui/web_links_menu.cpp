// WebLinksMenu: the tray's menu of every folder and link of the Bookset, filled as it is browsed.
#include "ui/web_links_menu.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <wx/menu.h>

#include "ui/command_ids.h"
#include "ui/desktop_shell.h"
#include "ui/display_text.h"
#include "ui/embedded_pictures.h"

namespace {

// A Content count with no limit.
constexpr size_t kAll = std::numeric_limits<size_t>::max();
// Marks, in a menu's item list, an item that shows no tree entry, such as a numbered group.
constexpr size_t kNoEntry = std::numeric_limits<size_t>::max();

// The Corvonest Home item, with the site address as help text in the full menu and none in
// HomeOnly().
wxMenuItem* NewHomeItem(wxMenu& menu, const wxString& help) {
    auto* item = new wxMenuItem(&menu, kHomeCommand, "Corvonest Home", help);
    item->SetBitmap(ResourceBitmap("CorvoFile", 12));
    return item;
}

}  // namespace

WebLinksMenu::WebLinksMenu(std::shared_ptr<const WebLinkTree> tree, std::string homeSite)
    : tree(std::move(tree)),
      homeSite(std::move(homeSite)),
      folderBitmap(ResourceBitmap("CorvoFolder", 16)),
      fileBitmap(ResourceBitmap("CorvoFile", 12)) {
    Build();
}

WebLinksMenu::~WebLinksMenu() = default;

void WebLinksMenu::Build() {
    // Both maps are keyed by pointers to menus of the menu being replaced, so they are emptied
    // before the new one is built.
    unfilled.clear();
    entriesOf.clear();
    menu = std::make_unique<wxMenu>();
    // The entries directly below the root, numbered from 1 should they need grouping.
    AddEntries(*menu, Content{0, tree->Size(), kAll, 1});
    menu->AppendSeparator();
    AlwaysShowBitmap(*menu->Append(NewHomeItem(*menu, FromBytes(homeSite))));
}

void WebLinksMenu::Collapse() {
    // Every submenu of the new menu starts unfilled again.
    Build();
}

std::unique_ptr<wxMenu> WebLinksMenu::HomeOnly() {
    auto menu = std::make_unique<wxMenu>();
    AlwaysShowBitmap(*menu->Append(NewHomeItem(*menu, wxString())));
    return menu;
}

void WebLinksMenu::FillSubMenu(wxMenu& subMenu) {
    // Only a submenu still waiting is filled; it is removed first, so opening it again adds
    // nothing.
    const auto found = unfilled.find(&subMenu);
    if (found == unfilled.end()) {
        return;
    }
    const Content content = found->second;
    unfilled.erase(found);
    AddEntries(subMenu, content);
    SetUpBitmapsOfAddedItems(subMenu);
}

std::string WebLinksMenu::UrlOfItem(const wxMenu* owner, int id) const {
    const auto found = entriesOf.find(owner);
    // Ids are numbered per menu from kFirstItemId, so the id alone is not enough; folders and
    // groups give empty text.
    if (found == entriesOf.end() || id < kFirstItemId) {
        return std::string();
    }
    const auto place = static_cast<size_t>(id - kFirstItemId);
    const std::vector<size_t>& entries = found->second;
    return place < entries.size() && entries[place] != kNoEntry
               ? std::string(tree->Url(entries[place]))
               : std::string();
}

int WebLinksMenu::NextItemId(const wxMenu& target, size_t entry) {
    std::vector<size_t>& entries = entriesOf[&target];
    entries.push_back(entry);
    return kFirstItemId + static_cast<int>(entries.size() - 1);
}

void WebLinksMenu::AddEntries(wxMenu& target, const Content& content) {
    std::vector<size_t> children;
    // Steps from sibling to sibling with SubtreeEnd(), taking at most content.count of them.
    for (size_t c = content.first; c < content.end && children.size() < content.count;
         c = tree->SubtreeEnd(c)) {
        children.push_back(c);
    }
    if (children.size() <= kMaxItemsPerMenu) {
        for (size_t c : children) {
            AddEntry(target, c);
        }
        return;
    }
    size_t groupSize = kMaxItemsPerMenu;
    // Groups grow by powers of kMaxItemsPerMenu until their number fits: with a limit of 30 and
    // 2,000 children, groups of 30 would make 67, so groups of 900 make 3.
    while ((children.size() + groupSize - 1) / groupSize > kMaxItemsPerMenu) {
        groupSize *= kMaxItemsPerMenu;
    }
    for (size_t i = 0; i < children.size(); i += groupSize) {
        // Each group begins at its first child and stops after count siblings; its position gives
        // labels such as 1–900, 901–1800 and 1801–2000, and a group opened later splits again by
        // the same rule.
        const Content group{children[i], content.end, std::min(groupSize, children.size() - i),
                            content.position + i};
        const wxString label =
            wxString::Format(L"%zu\u2013%zu", group.position, group.position + group.count - 1);
        auto* subMenu = new wxMenu;
        AddSubMenu(target,
                   new wxMenuItem(&target, NextItemId(target, kNoEntry), label, wxString(),
                                  wxITEM_NORMAL, subMenu),
                   subMenu, group);
    }
}

void WebLinksMenu::AddEntry(wxMenu& target, size_t k) {
    const std::string_view title = tree->Title(k);
    const wxString label = wxString::FromUTF8(title.data(), title.size());
    // A folder's submenu holds its subtree, k + 1 up to SubtreeEnd(k), filled when opened.
    if (tree->IsFolder(k)) {
        auto* subMenu = new wxMenu;
        AddSubMenu(target,
                   new wxMenuItem(&target, NextItemId(target, k), label, wxString(), wxITEM_NORMAL,
                                  subMenu),
                   subMenu, Content{k + 1, tree->SubtreeEnd(k), kAll, 1});
        return;
    }
    // The address is the item's help text.
    auto* item = new wxMenuItem(&target, NextItemId(target, k), label, FromBytes(tree->Url(k)));
    item->SetBitmap(fileBitmap);
    target.Append(item);
    AlwaysShowBitmap(*item);
}

void WebLinksMenu::AddSubMenu(wxMenu& target, wxMenuItem* item, wxMenu* subMenu,
                              const Content& content) {
    item->SetBitmap(folderBitmap);
    target.Append(item);
    AlwaysShowBitmap(*item);
    // The submenu stays empty until it opens, so only the opened parts of the Bookset become menu
    // items.
    unfilled[subMenu] = content;
    CallWhenSubMenuOpens(*item, [this, subMenu] { FillSubMenu(*subMenu); });
}
