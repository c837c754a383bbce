// BookmarkNode: one folder, link or feed of a bookmark tree, the owner of its children.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookmarks/child_index.h"
#include "bookmarks/rare_text.h"

// What a node is. 4 to 6 mark what arrived during the current run; the merge settles them into
// 1, 2 and 7 when it ends.
enum class NodeKind : uint32_t {
    None = 0,
    Link = 1,
    Folder = 2,
    ToolbarFolder = 3,
    NewLink = 4,
    NewFolder = 5,
    NewFeed = 6,
    Feed = 7,
};

inline bool IsLink(NodeKind kind) {
    return kind == NodeKind::Link || kind == NodeKind::NewLink;
}
inline bool IsFolder(NodeKind kind) {
    return kind == NodeKind::Folder || kind == NodeKind::NewFolder;
}
inline bool IsToolbarFolder(NodeKind kind) {
    return kind == NodeKind::ToolbarFolder;
}
inline bool IsFeed(NodeKind kind) {
    return kind == NodeKind::NewFeed || kind == NodeKind::Feed;
}
// Everything written as a folder: plain folders and the toolbar folder.
inline bool IsFolderKind(NodeKind kind) {
    return IsFolder(kind) || IsToolbarFolder(kind);
}

// The name under which a toolbar folder is written into the bookmark files, whatever it is
// called in the tree.
inline constexpr std::string_view kToolbarFolderTitle = "Bookmarks Toolbar Folder";

// Folders nested deeper than this are not descended into by the readers: the file readers keep
// their content in the deepest folder that fits, the Favorites reader leaves it on disk. Every
// tree therefore stays shallow enough for recursion.
constexpr int kMaxFolderDepth = 256;

// A node carries the union of what the three bookmark formats know about a bookmark. Names are
// held in the escaped form of the bookmark files, addresses decoded (see bookmark_text.h).
//
// The parent keeps an index of its children for the merge, over the fields it tells bookmarks
// apart by (kind, name, url, feedUrl, ieName, fromFavorites): these change only through their
// setters, which refile the node in its parent's index. A tree belongs to one thread.
class BookmarkNode {
public:
    // The lookups the parent's index answers; each child is filed under the lower-case text of
    // the fields that make it the same bookmark as another: Url for every child with an address
    // and for links, FolderName for folders, FeedUrl for feeds, FileName (IeKey) for all.
    enum class IndexKey : uint8_t { Url, FolderName, FeedUrl, FileName };

    BookmarkNode();
    // Copies every attribute but none of the children: the copy is a single, unlinked node.
    BookmarkNode(const BookmarkNode& other);
    // Takes every attribute of `other`, which keeps only its place in a chain, if it has one; an
    // attribute it is left is valid but unspecified until set or Reset().
    BookmarkNode(BookmarkNode&& other);
    BookmarkNode& operator=(const BookmarkNode&) = delete;
    ~BookmarkNode();

    // Puts every attribute back to its initial value; children and place in a chain stay.
    void Reset();

    BookmarkNode* FirstChild() { return firstChild.get(); }
    const BookmarkNode* FirstChild() const { return firstChild.get(); }
    BookmarkNode* LastChild() { return lastChild; }
    const BookmarkNode* LastChild() const { return lastChild; }
    BookmarkNode* NextSibling() { return nextSibling.get(); }
    const BookmarkNode* NextSibling() const { return nextSibling.get(); }

    // Takes ownership of `node` and appends it as the last child. Unless it is the first child,
    // it gets a Favorites file name unique among its siblings: a sibling with the same IeKey()
    // (ignoring case) and another address (a folder holds none), or a feed where it is none or
    // the other way round, makes it "key 1", then "key 2", and so on ("1", "2" for an empty key).
    void AppendChild(std::unique_ptr<BookmarkNode> node);

    // AppendChild for a `node` prepared with PrepareToAppend(): the file name that worked out,
    // `preparedFileName`, is taken where no sibling holds it instead of being made again. When a
    // setter dropped the preparation since, it is not looked at.
    void AppendChild(std::unique_ptr<BookmarkNode> node, std::string&& preparedFileName);

    // Destroys `child` with its subtree and returns the sibling that followed it. A node that is
    // not a child of this one is left alone and nullptr is returned.
    BookmarkNode* RemoveChild(BookmarkNode* child);

    // Destroys the child after `previous` (the first child when `previous` is null) and returns
    // the one after it; constant time, for walks that remove as they go.
    BookmarkNode* RemoveChildAfter(BookmarkNode* previous);

    // Destroys every child.
    void ClearChildren();

    // The name under which the node lives in a Favorites folder: `ieName` trimmed, or, while it
    // is empty, the unescaped name without the characters a file name cannot hold, trimmed and
    // cut to 127 bytes, never inside a UTF-8 character.
    std::string IeKey() const;

    // The key IeKey() derives from an escaped `name` while `ieName` is empty.
    static std::string KeyOfName(std::string_view name);
    // KeyOfName() into `key`, which keeps its room.
    static void AssignKeyOfName(std::string& key, std::string_view name);

    // True when `fileName` is the key `name` gives, as it stands or numbered ("key 1"; "1" for
    // an empty key).
    static bool NamedAfter(std::string_view fileName, std::string_view name);

    // Applies one attribute of a bookmark-file element; names are compared in upper case, and
    // attributes without a meaning of their own are collected in `mozillaTags`. Line breaks are
    // dropped from addresses, as browsers drop them: no format could carry them to the next read.
    // A date below 0 reads as 0, unknown, since none is written; one above 10^11 is taken for
    // milliseconds, above 10^14 for microseconds, and held in seconds.
    void SetAttribute(std::string_view attrName, std::string_view value);

    // Appends one attribute to `mozillaTags`, to be written back as it came: `attrName` alone
    // when `value` is empty, else attrName="value"; a blank separates it from the one before.
    void AddUninterpretedAttribute(std::string_view attrName, std::string_view value);

    // The first child filed under `key` with `text` ignoring letter case; NextIndexed(key) on it
    // gives the next one, in child order. The chain may hold children whose text only hashes
    // alike: callers check what they find.
    BookmarkNode* FirstIndexed(IndexKey key, std::string_view text) const;
    BookmarkNode* NextIndexed(IndexKey key) const { return indexEntry.next[SlotOf(key)]; }

    // FirstIndexed() for the text `node` holds under `key`: its address (Url), name (FolderName)
    // or feed address (FeedUrl).
    BookmarkNode* FirstIndexedLike(IndexKey key, const BookmarkNode& node) const;

    // Works out ahead what merging and appending this node, which has no parent, needs of the node
    // alone: the hashes its parent's index would file it under and how its file-name key is
    // made, and into `fileName` that key, the file name it gets where no sibling holds it (see
    // AppendChild). Meant for a reader's parser thread, so that the merging thread only looks up
    // and files. Any setter called afterwards drops what was worked out.
    void PrepareToAppend(std::string& fileName);

    // The first child of kind ToolbarFolder, or nullptr.
    BookmarkNode* FirstToolbarChild() const;

    // For a `child` whose name or file name changed: when another child holds its key and may
    // not share it (see AppendChild), `child` gets a numbered file name, as AppendChild would
    // have given it.
    void NumberIfTaken(BookmarkNode* child);

    // Notes that a child's title, kind or file name changed after the children were numbered:
    // the file names their titles gave them may differ from what a fresh read would give.
    void NoteFileNamesStale();

    // In this folder and every folder below it noted stale: numbers the children whose file
    // name no file fixed and only their title gave afresh, in child order, as AppendChild
    // numbers the children of a file read anew (which keeps no file names). Only children whose
    // file names share a numbering root (the name without the numbers AppendChild adds) with a
    // name that changed since the last renumbering are numbered again: the others would come
    // back as they are.
    void RenumberStaleFileNames();

    // Position of a child among its siblings: increases in child order.
    uint32_t ChildOrder() const { return childOrder; }

    NodeKind Kind() const { return kind; }
    // The title, escaped as in the bookmark files.
    const std::string& Name() const { return name; }
    const std::string& Url() const { return url; }
    const std::string& FeedUrl() const { return feedUrl.Get(); }
    // The file name the node was read from or is written under; empty while its title gives it.
    // A child holds it trimmed, as its parent files it; a node outside a tree holds it as found
    // (" News" on disk is another file than "News").
    const std::string& IeName() const { return ieName; }
    // True for a node read from a Favorites folder.
    bool FromFavorites() const { return fromFavorites; }

    // Each setter refiles the node in its parent's index where the value changes what the index
    // holds; a node without a parent is only set.
    void SetKind(NodeKind value);
    void SetName(std::string_view value);
    void SetUrl(std::string_view value);
    void SetFeedUrl(std::string_view value);
    void SetIeName(std::string_view value);
    void SetFromFavorites(bool value) { fromFavorites = value; }

    int32_t seenCount = 1;
    int32_t addDate = 0;
    int32_t lastVisit = 0;
    int32_t lastModified = 0;
    std::string mozillaTags;
    RareText shortcutUrl;
    RareText description;
    bool ieNameFixed = false;
    // Read from a store that keeps no descriptions and not every attribute a Netscape file keeps
    // (a Chromium file, Firefox's database): a newer date there does not mean they were cleared.
    bool notesIncomplete = false;

private:
    friend class ChildIndex;

    static constexpr size_t kIndexKeys = 4;
    // Where IndexEntry keeps the hash and the chain of a key: a node is filed under a folder name
    // or a feed address, never both, so the two share a slot.
    static constexpr size_t kIndexSlots = 3;
    static constexpr size_t SlotOf(IndexKey key) {
        return key == IndexKey::Url ? 0 : key == IndexKey::FileName ? 2 : 1;
    }
    // For a node without a parent, whether PrepareToAppend() worked out its IndexEntry, and
    // whether its file-name key is then built apart from its name (IeKeyView).
    enum class Prepared : uint8_t { No, KeyInTexts, KeyBuilt };

    // Where this node is filed in its parent's index; for a node without a parent, what
    // PrepareToAppend() worked out.
    struct IndexEntry {
        std::array<uint64_t, kIndexSlots> hashes{};     // by SlotOf()
        std::array<BookmarkNode*, kIndexSlots> next{};  // the chain of each key, in child order
        uint8_t keys = 0;                               // bit i set: filed under IndexKey i
        bool toolbar = false;
        bool numbered = false;  // IeKey() is not its own numbering root
        Prepared prepared = Prepared::No;
        uint32_t fileNameRoot = 0;  // low bits of the hash of the numbering root of IeKey()
    };

    // The hash of a file name under FileName, and the low bits of its numbering root's hash
    // (those of the name's own hash unless `numbered`).
    struct FileNameHashes {
        uint64_t name = 0;
        uint32_t root = 0;
        bool numbered = false;
    };

    // IeKey() as a view into `ieName` or `name` where it is a part of them, else built into
    // `storage`.
    std::string_view IeKeyView(std::string& storage) const;
    static FileNameHashes HashFileName(std::string_view fileName);
    // The hashes of IeKey(), as prepared if they were.
    FileNameHashes HashesOfFileName() const;

    // AppendChild, with the key `node` was prepared with, if any.
    void Append(std::unique_ptr<BookmarkNode> node, std::string* preparedKey);

    // The file name `node` gets among the current children: its key (`preparedKey`, taken, when
    // the node was prepared), or the key numbered; `hashes` receives the hashes of that name.
    std::string UniqueFileName(const BookmarkNode& node, FileNameHashes& hashes,
                               std::string* preparedKey = nullptr);
    // UniqueFileName for a `key` that is taken; `hashes` are the key's.
    std::string UniqueNumberedName(const BookmarkNode& node, const std::string& key,
                                   FileNameHashes hashes);
    // True when a child holds `candidate` (whose hash is `hash`) as file name and may not share
    // it with `node`.
    bool FileNameTaken(std::string_view candidate, uint64_t hash, const BookmarkNode& node) const;
    // True when a child holds `candidate` as file name that meets `node` on disk, whatever its
    // address.
    bool FileNameHeld(std::string_view candidate, const BookmarkNode& node) const;

    // Renumbers, as RenumberStaleFileNames does, the children of the roots noted changed.
    void RenumberChangedFileNames();
    // Notes the numbering root of the file name `child`, filed in the index, holds as changed.
    void NoteFileNameChange(const BookmarkNode& child);
    // Called before an indexed field changes: the parent notes the name the node gives up.
    void BeforeIndexedChange() {
        if (parent != nullptr) {
            parent->NoteFileNameChange(*this);
        }
    }

    // Refiles `child` after its indexed fields changed.
    void ReindexChild(BookmarkNode* child);
    IndexEntry ComputeIndexEntry(FileNameHashes fileName) const;
    void AddToIndex(BookmarkNode* child) { AddToIndex(child, child->HashesOfFileName()); }
    // Files `child`, whose file name hashes to `fileName`.
    void AddToIndex(BookmarkNode* child, FileNameHashes fileName);
    void RemoveFromIndex(BookmarkNode* child);
    // Refiles this node in its parent's index, if it has one.
    void Refile();
    // Sets one of the indexed texts (a std::string or a RareText) to `value`, refiling the node
    // when it changed.
    template <typename Text>
    void SetIndexedText(Text& field, std::string_view value);
    // Drops the white space around `ieName`, as a child holds it.
    void TrimIeName();

    // Ordered so that `kind` and the flags fill what would be padding: the parent link then
    // costs the node no room.
    NodeKind kind = NodeKind::None;
    std::string name;
    std::string url;
    RareText feedUrl;
    std::string ieName;
    bool fromFavorites = false;
    bool fileNamesStale = false;
    bool staleFolderBelow = false;  // a folder below is noted stale, or was until renumbered
    uint32_t numberedPosition = 0;  // where ChildIndex::numbered lists the node, if it does

    std::unique_ptr<BookmarkNode> firstChild;
    BookmarkNode* lastChild = nullptr;  // not owning: the last link of the chain
    std::unique_ptr<BookmarkNode> nextSibling;
    std::unique_ptr<ChildIndex> childIndex;  // present while the node has children
    BookmarkNode* parent = nullptr;          // not owning; null for a root or an unlinked node
    uint32_t nextChildOrder = 0;
    uint32_t childOrder = 0;
    IndexEntry indexEntry;
};
