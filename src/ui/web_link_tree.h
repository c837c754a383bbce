// WebLinkTree: a compact copy of the Bookset's folders and links for the tray's web links menu.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BookmarkNode;

// Entry k is the k-th folder or link met walking the Bookset depth-first, a folder before its
// contents. The copy keeps only what the menu shows and opens, in a few flat arrays, so that a
// Bookset of 100,000 links costs a few megabytes and can be built on any thread while the
// menu in use stays untouched. Immutable once built; safe to read from any thread.
class WebLinkTree {
public:
    // An empty tree: no entries.
    WebLinkTree() = default;

    // Copies every folder and link below `root`. Folders are the nodes of kind Folder,
    // ToolbarFolder and NewFolder; every other node is a link. `root` is read during the call
    // only.
    explicit WebLinkTree(const BookmarkNode& root);

    size_t Size() const { return entries.size(); }
    bool IsFolder(size_t k) const { return entries[k].folder; }

    // The title as the menu shows it (MenuTitle()), UTF-8; an untitled link shows its address
    // instead, anything else untitled a blank.
    std::string_view Title(size_t k) const {
        return Text(entries[k].title, entries[k].titleLength);
    }

    // The address a link opens, as stored; empty for a folder.
    std::string_view Url(size_t k) const { return Text(entries[k].url, entries[k].urlLength); }

    // One past the last entry inside folder k; k + 1 for a link. The entries directly inside
    // a folder k are k + 1, SubtreeEnd(k + 1), ... up to SubtreeEnd(k); those directly below
    // the root are 0, SubtreeEnd(0), ... up to Size().
    size_t SubtreeEnd(size_t k) const { return entries[k].subtreeEnd; }

private:
    struct Entry {
        uint32_t title = 0;
        uint32_t titleLength = 0;
        uint32_t url = 0;
        uint32_t urlLength = 0;
        uint32_t subtreeEnd = 0;
        bool folder = false;
    };

    void Copy(const BookmarkNode& parent);
    uint32_t Keep(std::string_view value, uint32_t& length);
    std::string_view Text(uint32_t offset, uint32_t length) const {
        return std::string_view(text).substr(offset, length);
    }

    std::vector<Entry> entries;
    std::string text;  // every title and address, one after the other
};
