// WebLinkTree: a compact copy of the Bookset's folders and links for the tray's web links menu.
#include "ui/web_link_tree.h"

#include "bookmarks/bookmark_node.h"
#include "ui/display_text.h"

WebLinkTree::WebLinkTree(const BookmarkNode& root) {
    Copy(root);
    entries.shrink_to_fit();
    text.shrink_to_fit();
}

void WebLinkTree::Copy(const BookmarkNode& parent) {
    // Recursion is bounded: the readers keep trees within kMaxFolderDepth.
    for (const BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const size_t k = entries.size();
        entries.emplace_back();
        Entry entry;
        entry.folder = IsFolderKind(child->Kind());
        std::string title = MenuTitle(child->Name());
        // A menu item needs a label: an untitled link shows its address.
        if (title.empty()) {
            title = entry.folder || child->Url().empty() ? " " : MenuTitle(child->Url());
        }
        entry.title = Keep(title, entry.titleLength);
        if (!entry.folder) {
            entry.url = Keep(child->Url(), entry.urlLength);
        }
        entries[k] = entry;
        if (entry.folder) {
            Copy(*child);
        }
        entries[k].subtreeEnd = static_cast<uint32_t>(entries.size());
    }
}

uint32_t WebLinkTree::Keep(std::string_view value, uint32_t& length) {
    const auto offset = static_cast<uint32_t>(text.size());
    text.append(value);
    length = static_cast<uint32_t>(value.size());
    return offset;
}
