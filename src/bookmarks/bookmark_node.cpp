// BookmarkNode: one folder, link or feed of a bookmark tree, the owner of its children.
#include "bookmarks/bookmark_node.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/text_encoding.h"

namespace {

constexpr size_t kMaxDerivedKeyLength = 127;

// The `size` (at most 8) bytes at `at` as one word, zeros after them, with ASCII capitals lowered:
// the hash below takes eight bytes a step instead of one.
uint64_t LoweredWord(const char* at, size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, at, size);
    return LowerAsciiWord(word);
}

// A multiply-xor hash over the lowered text, with the key in the top two bits so that one map can
// hold every lookup: a chain is linked through one key's field of its children, so texts of two
// keys must never meet in one chain, as a seed alone lets them.
uint64_t HashIgnoringCase(BookmarkNode::IndexKey key, std::string_view text) {
    constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    uint64_t hash = text.size() * kMultiplier;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        hash = (hash ^ LoweredWord(text.data() + at, 8)) * kMultiplier;
        hash ^= hash >> 32;
    }
    if (at < text.size()) {
        hash = (hash ^ LoweredWord(text.data() + at, text.size() - at)) * kMultiplier;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 32;
    return (hash >> 2) | (static_cast<uint64_t>(key) << 62);
}

BookmarkNode::IndexKey IndexKeyOf(uint64_t hash) {
    return static_cast<BookmarkNode::IndexKey>(hash >> 62);
}

// `address` = the decoded `value` without line breaks.
void AssignAddress(std::string& address, std::string_view value) {
    // No entity decodes to a line break, so the value tells: reading back what was just written
    // would wait for the write to reach the cache.
    const bool lineBreaks = FindAnyByte<'\r', '\n'>(value, 0) != std::string_view::npos;
    AssignUnescapedText(address, value, false);
    if (lineBreaks) {
        std::erase_if(address, [](char c) { return c == '\r' || c == '\n'; });
    }
}

// Seconds from a date in seconds, milliseconds or microseconds (as some exporters write them):
// 10^11 seconds lie in the year 5138, and 10^14 milliseconds further still.
int32_t ReadDate(std::string_view value) {
    int64_t date = ReadLeadingDecimal64(value);
    if (date > 100'000'000'000'000) {
        date /= 1'000'000;
    } else if (date > 100'000'000'000) {
        date /= 1'000;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(date, 0, std::numeric_limits<int32_t>::max()));
}

// The address the file of `node` holds: none for a folder, whatever a Bookset gave it.
std::string_view FileAddress(const BookmarkNode& node) {
    return IsFolderKind(node.Kind()) ? std::string_view() : std::string_view(node.Url());
}

// True for a folder and a link: they never meet on disk ("X" beside "X.url") and are never taken
// for each other, so they may hold one file name whatever their addresses.
bool NeverMeet(const BookmarkNode& a, const BookmarkNode& b) {
    return (IsFolderKind(a.Kind()) && IsLink(b.Kind())) ||
           (IsLink(a.Kind()) && IsFolderKind(b.Kind()));
}

// True when `a` and `b` must not live under one file name: their files hold other addresses,
// or one is a feed and the other not, since a feed is found again by its file name alone and
// would take the other in when read back.
bool CannotShareFileName(const BookmarkNode& a, const BookmarkNode& b) {
    return !NeverMeet(a, b) && (!EqualsIgnoringCase(FileAddress(a), FileAddress(b)) ||
                                IsFeed(a.Kind()) != IsFeed(b.Kind()));
}

// Where ChildIndex::numberingHints keeps the hint for names of `root` given to a link or not.
uint64_t NumberingHintKey(uint32_t root, bool link) {
    return (static_cast<uint64_t>(root) << 1) | (link ? 1 : 0);
}

// `fileName` without the numbers AppendChild adds ("Name 2 1" gives "Name", "3" gives ""). Every
// name a key is numbered to has the root of the key, so names of other roots never compete.
std::string_view NumberingRoot(std::string_view fileName) {
    for (;;) {
        size_t number = fileName.size();
        while (number > 0 && fileName[number - 1] >= '0' && fileName[number - 1] <= '9') {
            --number;
        }
        if (number == fileName.size()) {
            return fileName;
        }
        if (number == 0) {
            return {};
        }
        if (fileName[number - 1] != ' ') {
            return fileName;
        }
        fileName = fileName.substr(0, number - 1);
    }
}

// True when the file-name key of `name` must be built apart (an entity to unescape, a character
// files cannot hold): read for every node appended, so eight bytes a step.
bool KeyBuiltFromName(std::string_view name) {
    return FindAnyByte<'&', '\\', '/', ':', '*', '?', '"', '<', '>', '|'>(name, 0) !=
           std::string_view::npos;
}

// The file name a name gives once unescaped and cleared of what a file name cannot hold: without
// white space at its ends, as a file name given back as ieName is held, and cut.
std::string_view DerivedKey(std::string_view unescaped) {
    return TrimEnd(CutAtCharacter(Trim(unescaped), kMaxDerivedKeyLength));
}

}  // namespace

BookmarkNode::BookmarkNode() = default;

BookmarkNode::BookmarkNode(const BookmarkNode& other)
    : seenCount(other.seenCount),
      addDate(other.addDate),
      lastVisit(other.lastVisit),
      lastModified(other.lastModified),
      mozillaTags(other.mozillaTags),
      shortcutUrl(other.shortcutUrl),
      description(other.description),
      ieNameFixed(other.ieNameFixed),
      kind(other.kind),
      name(other.name),
      url(other.url),
      feedUrl(other.feedUrl),
      ieName(other.ieName),
      fromFavorites(other.fromFavorites) {}

BookmarkNode::BookmarkNode(BookmarkNode&& other)
    : seenCount(other.seenCount),
      addDate(other.addDate),
      lastVisit(other.lastVisit),
      lastModified(other.lastModified),
      mozillaTags(std::move(other.mozillaTags)),
      shortcutUrl(std::move(other.shortcutUrl)),
      description(std::move(other.description)),
      ieNameFixed(other.ieNameFixed),
      kind(other.kind),
      name(std::move(other.name)),
      url(std::move(other.url)),
      feedUrl(std::move(other.feedUrl)),
      ieName(std::move(other.ieName)),
      fromFavorites(other.fromFavorites) {
    if (other.parent == nullptr && other.indexEntry.prepared != Prepared::No) {
        indexEntry = other.indexEntry;
    }
}

BookmarkNode::~BookmarkNode() {
    ClearChildren();
}

void BookmarkNode::Reset() {
    BeforeIndexedChange();
    kind = NodeKind::None;
    seenCount = 1;
    name.clear();
    url.clear();
    feedUrl.clear();
    addDate = 0;
    lastVisit = 0;
    lastModified = 0;
    mozillaTags.clear();
    shortcutUrl.clear();
    description.clear();
    ieName.clear();
    ieNameFixed = false;
    fromFavorites = false;
    notesIncomplete = false;
    Refile();
}

void BookmarkNode::SetKind(NodeKind value) {
    // The index tells kinds apart only by these.
    const bool refile = IsLink(kind) != IsLink(value) || IsFolder(kind) != IsFolder(value) ||
                        IsFeed(kind) != IsFeed(value) ||
                        IsToolbarFolder(kind) != IsToolbarFolder(value);
    if (refile) {
        BeforeIndexedChange();
    }
    kind = value;
    if (refile) {
        Refile();
    }
}

template <typename Text>
void BookmarkNode::SetIndexedText(Text& field, std::string_view value) {
    if (field != value) {
        BeforeIndexedChange();
        field = value;
        Refile();
    }
}

void BookmarkNode::SetName(std::string_view value) {
    SetIndexedText(name, value);
}

void BookmarkNode::SetUrl(std::string_view value) {
    SetIndexedText(url, value);
}

void BookmarkNode::SetFeedUrl(std::string_view value) {
    SetIndexedText(feedUrl, value);
}

void BookmarkNode::SetIeName(std::string_view value) {
    if (parent != nullptr) {
        value = Trim(value);
    }
    SetIndexedText(ieName, value);
}

void BookmarkNode::Refile() {
    if (parent != nullptr) {
        parent->ReindexChild(this);
    } else {
        indexEntry.prepared = Prepared::No;  // worked out for what changed
    }
}

void BookmarkNode::AppendChild(std::unique_ptr<BookmarkNode> node) {
    Append(std::move(node), nullptr);
}

void BookmarkNode::AppendChild(std::unique_ptr<BookmarkNode> node, std::string&& preparedFileName) {
    const bool prepared = node->indexEntry.prepared != Prepared::No;
    Append(std::move(node), prepared ? &preparedFileName : nullptr);
}

void BookmarkNode::Append(std::unique_ptr<BookmarkNode> node, std::string* preparedKey) {
    node->TrimIeName();
    // A file name from elsewhere may be numbered otherwise than the title would number it here.
    const bool nameFromElsewhere = !node->ieName.empty() && !node->ieNameFixed;
    FileNameHashes fileName;
    if (lastChild == nullptr) {
        childIndex = std::make_unique<ChildIndex>();
        fileName = node->HashesOfFileName();
        firstChild = std::move(node);
        lastChild = firstChild.get();
    } else {
        node->ieName = UniqueFileName(*node, fileName, preparedKey);
        lastChild->nextSibling = std::move(node);
        lastChild = lastChild->nextSibling.get();
    }
    lastChild->parent = this;
    lastChild->childOrder = nextChildOrder++;
    AddToIndex(lastChild, fileName);
    if (nameFromElsewhere) {
        NoteFileNameChange(*lastChild);
    }
}

bool BookmarkNode::FileNameTaken(std::string_view candidate, uint64_t hash,
                                 const BookmarkNode& node) const {
    std::string storage;
    for (BookmarkNode* holder = childIndex->First(hash); holder != nullptr;
         holder = holder->NextIndexed(IndexKey::FileName)) {
        if (EqualsIgnoringCase(holder->IeKeyView(storage), candidate) &&
            CannotShareFileName(*holder, node)) {
            return true;
        }
    }
    return false;
}

bool BookmarkNode::FileNameHeld(std::string_view candidate, const BookmarkNode& node) const {
    std::string storage;
    for (BookmarkNode* holder = FirstIndexed(IndexKey::FileName, candidate); holder != nullptr;
         holder = holder->NextIndexed(IndexKey::FileName)) {
        if (EqualsIgnoringCase(holder->IeKeyView(storage), candidate) &&
            !NeverMeet(*holder, node)) {
            return true;
        }
    }
    return false;
}

std::string BookmarkNode::UniqueFileName(const BookmarkNode& node, FileNameHashes& hashes,
                                         std::string* preparedKey) {
    std::string storage;
    const std::string_view keyView =
        preparedKey != nullptr ? std::string_view(*preparedKey) : node.IeKeyView(storage);
    // Every name numbered from the key has the key's numbering root.
    hashes = node.HashesOfFileName();
    if (!FileNameTaken(keyView, hashes.name, node)) {
        // A copy even of a key built apart: unescaping leaves room to spare, which every node
        // would keep. A prepared key was made to measure.
        return preparedKey != nullptr ? std::move(*preparedKey) : std::string(keyView);
    }
    const std::string name = UniqueNumberedName(node, std::string(keyView), hashes);
    hashes.name = HashIgnoringCase(IndexKey::FileName, name);
    hashes.numbered = true;
    return name;
}

std::string BookmarkNode::UniqueNumberedName(const BookmarkNode& node, const std::string& key,
                                             FileNameHashes hashes) {
    // An empty key numbers as "1", "2"...: the blank would be trimmed off the file name anyway.
    auto numbered = [&](int counter) {
        return key.empty() ? std::to_string(counter) : key + " " + std::to_string(counter);
    };
    auto taken = [&](const std::string& candidate) {
        return FileNameTaken(candidate, HashIgnoringCase(IndexKey::FileName, candidate), node);
    };

    // The first numbered name that only siblings it may share a name with hold (they have its
    // address), if any, can come before the first free one; only those need looking at.
    int best = std::numeric_limits<int>::max();
    if (!FileAddress(node).empty()) {
        const std::string prefix = key.empty() ? std::string() : LowerAscii(key) + " ";
        for (BookmarkNode* sibling = FirstIndexed(IndexKey::Url, node.url); sibling != nullptr;
             sibling = sibling->NextIndexed(IndexKey::Url)) {
            const std::string siblingKey = LowerAscii(sibling->IeKey());
            if (CannotShareFileName(*sibling, node) ||
                siblingKey.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string digits = siblingKey.substr(prefix.size());
            if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const int counter = std::stoi(digits);
            if (counter < best && !taken(numbered(counter))) {
                best = counter;
            }
        }
    } else {
        // Without an address nearly every holder conflicts: walk as written.
        int counter = 1;
        while (taken(numbered(counter))) {
            ++counter;
        }
        return numbered(counter);
    }

    // Every held name before the first free one conflicts, except those found above.
    // Links and feeds see different holders (folders), so each keeps a hint of its own.
    auto& hints = childIndex->numberingHints;
    if (!hints) {
        hints = std::make_unique<std::unordered_map<uint64_t, ChildIndex::NumberingHint>>();
    }
    ChildIndex::NumberingHint& hint = (*hints)[NumberingHintKey(hashes.root, IsLink(node.kind))];
    if (hint.key != hashes.name) {
        hint = {hashes.name, 1};
    }
    int counter = hint.counter;
    while (counter < best && FileNameHeld(numbered(counter), node)) {
        ++counter;
    }
    if (counter < best) {
        hint.counter = counter;
    }
    return numbered(std::min(counter, best));
}

BookmarkNode* BookmarkNode::RemoveChild(BookmarkNode* child) {
    BookmarkNode* previous = nullptr;
    for (BookmarkNode* node = firstChild.get(); node != nullptr; node = node->NextSibling()) {
        if (node == child) {
            return RemoveChildAfter(previous);
        }
        previous = node;
    }
    return nullptr;
}

BookmarkNode* BookmarkNode::RemoveChildAfter(BookmarkNode* previous) {
    std::unique_ptr<BookmarkNode>& slot = previous ? previous->nextSibling : firstChild;
    if (!slot) {
        return nullptr;
    }
    NoteFileNameChange(*slot);
    RemoveFromIndex(slot.get());
    std::unique_ptr<BookmarkNode> removed = std::move(slot);
    slot = std::move(removed->nextSibling);
    if (lastChild == removed.get()) {
        lastChild = previous;
    }
    return slot.get();
}

void BookmarkNode::ClearChildren() {
    childIndex.reset();
    lastChild = nullptr;
    // Unlinks one child at a time: destroying the chain through nested unique_ptrs would recurse
    // once per sibling.
    while (firstChild) {
        std::unique_ptr<BookmarkNode> next = std::move(firstChild->nextSibling);
        firstChild = std::move(next);
    }
}

std::string BookmarkNode::IeKey() const {
    return ieName.empty() ? KeyOfName(name) : std::string(Trim(ieName));
}

std::string_view BookmarkNode::IeKeyView(std::string& storage) const {
    if (!ieName.empty()) {
        return Trim(ieName);
    }
    const bool built = indexEntry.prepared == Prepared::No
                           ? KeyBuiltFromName(name)
                           : indexEntry.prepared == Prepared::KeyBuilt;
    if (!built) {
        // Nothing to unescape or remove: the key is the name itself, trimmed and cut.
        return DerivedKey(name);
    }
    AssignKeyOfName(storage, name);
    return storage;
}

BookmarkNode::FileNameHashes BookmarkNode::HashFileName(std::string_view fileName) {
    const uint64_t name = HashIgnoringCase(IndexKey::FileName, fileName);
    const std::string_view root = NumberingRoot(fileName);
    const bool numbered = root.size() != fileName.size();
    const uint64_t rootHash = numbered ? HashIgnoringCase(IndexKey::FileName, root) : name;
    return {name, static_cast<uint32_t>(rootHash), numbered};
}

BookmarkNode::FileNameHashes BookmarkNode::HashesOfFileName() const {
    if (indexEntry.prepared != Prepared::No) {
        return {indexEntry.hashes[SlotOf(IndexKey::FileName)], indexEntry.fileNameRoot,
                indexEntry.numbered};
    }
    std::string storage;
    return HashFileName(IeKeyView(storage));
}

void BookmarkNode::PrepareToAppend(std::string& fileName) {
    if (parent != nullptr) {
        return;
    }
    const Prepared prepared =
        ieName.empty() && KeyBuiltFromName(name) ? Prepared::KeyBuilt : Prepared::KeyInTexts;
    indexEntry.prepared = Prepared::No;
    IndexEntry entry = ComputeIndexEntry({});
    indexEntry.prepared = prepared;  // IeKeyView() then knows without looking
    // A key built apart is built in room the thread keeps for it, not in a string of its own:
    // the node keeps a copy made to measure.
    thread_local std::string storage;
    const std::string_view key = IeKeyView(storage);
    fileName = std::string(key);
    const FileNameHashes hashes = HashFileName(key);
    entry.hashes[SlotOf(IndexKey::FileName)] = hashes.name;
    entry.fileNameRoot = hashes.root;
    entry.numbered = hashes.numbered;
    entry.prepared = prepared;
    indexEntry = entry;
}

void BookmarkNode::TrimIeName() {
    const std::string_view trimmed = Trim(ieName);
    if (trimmed.size() != ieName.size()) {
        ieName = std::string(trimmed);
    }
}

std::string BookmarkNode::KeyOfName(std::string_view name) {
    std::string key;
    AssignKeyOfName(key, name);
    return key;
}

void BookmarkNode::AssignKeyOfName(std::string& key, std::string_view name) {
    AssignUnescapedText(key, name, true);
    const std::string_view kept = DerivedKey(key);
    if (kept.size() != key.size()) {
        const size_t start = static_cast<size_t>(kept.data() - key.data());
        key.erase(start + kept.size()).erase(0, start);
    }
}

bool BookmarkNode::NamedAfter(std::string_view fileName, std::string_view name) {
    const std::string key = KeyOfName(name);
    if (fileName.size() < key.size() || !EqualsIgnoringCase(fileName.substr(0, key.size()), key)) {
        return false;
    }
    std::string_view number = fileName.substr(key.size());
    if (number.empty()) {
        return true;
    }
    if (!key.empty()) {
        if (number.front() != ' ') {
            return false;
        }
        number.remove_prefix(1);
    }
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

void BookmarkNode::NoteFileNamesStale() {
    fileNamesStale = true;
    // Marks the way down for RenumberStaleFileNames; a marked folder's own way is marked.
    for (BookmarkNode* above = parent; above != nullptr && !above->staleFolderBelow;
         above = above->parent) {
        above->staleFolderBelow = true;
    }
}

void BookmarkNode::RenumberStaleFileNames() {
    if (fileNamesStale) {
        fileNamesStale = false;
        RenumberChangedFileNames();
    }
    if (!staleFolderBelow || !childIndex) {
        return;
    }
    staleFolderBelow = false;
    // Only folders hold children: the index finds them without a visit to every link, which in a
    // big tree is a cache miss each.
    childIndex->ForEachChain([](uint64_t hash, BookmarkNode* first) {
        if (IndexKeyOf(hash) != IndexKey::FolderName) {
            return;
        }
        for (BookmarkNode* folder = first; folder != nullptr;
             folder = folder->NextIndexed(IndexKey::FolderName)) {
            folder->RenumberStaleFileNames();
        }
    });
    for (BookmarkNode* toolbar : childIndex->toolbars) {
        toolbar->RenumberStaleFileNames();
    }
}

void BookmarkNode::RenumberChangedFileNames() {
    if (!firstChild) {
        return;
    }
    // Appending numbers each child among those before it, so a root no change reached is
    // numbered as afresh already. The first child keeps its bare key whatever precedes it, and
    // may be first only since a removal.
    std::vector<uint32_t>& roots = childIndex->changedRoots;
    roots.push_back(firstChild->indexEntry.fileNameRoot);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    // A bit per low 16 bits of a root turns most roots away before the search.
    std::vector<uint64_t> someChanged(1024);
    for (uint32_t root : roots) {
        someChanged[(root & 0xffff) >> 6] |= uint64_t{1} << (root & 63);
    }
    auto rootChanged = [&](uint32_t root) {
        return (someChanged[(root & 0xffff) >> 6] >> (root & 63) & 1) != 0 &&
               std::binary_search(roots.begin(), roots.end(), root);
    };
    auto changed = [&](const BookmarkNode* child) {
        return rootChanged(child->indexEntry.fileNameRoot);
    };
    // A name that is its own root hashes as its root: its chain is found without a visit to the
    // children, which in a big folder is a cache miss each.
    std::vector<BookmarkNode*> renumbered;
    childIndex->ForEachChain([&](uint64_t hash, BookmarkNode* first) {
        if (IndexKeyOf(hash) != IndexKey::FileName || !rootChanged(static_cast<uint32_t>(hash))) {
            return;
        }
        for (BookmarkNode* child = first; child != nullptr;
             child = child->NextIndexed(IndexKey::FileName)) {
            if (!child->indexEntry.numbered && changed(child)) {
                renumbered.push_back(child);
            }
        }
    });
    for (BookmarkNode* child : childIndex->numbered) {
        if (changed(child)) {
            renumbered.push_back(child);
        }
    }
    std::vector<uint32_t>().swap(roots);
    std::sort(
        renumbered.begin(), renumbered.end(),
        [](const BookmarkNode* a, const BookmarkNode* b) { return a->childOrder < b->childOrder; });
    std::erase_if(renumbered, [](const BookmarkNode* child) {
        return child->ieNameFixed ||
               !(child->ieName.empty() || NamedAfter(child->ieName, child->name));
    });
    // Every other child holds its name where it is; the renumbered ones come back one by one,
    // each meeting only those before it, as when appended.
    for (BookmarkNode* child : renumbered) {
        RemoveFromIndex(child);
        child->ieName.clear();
    }
    for (BookmarkNode* child : renumbered) {
        if (child == firstChild.get()) {
            AddToIndex(child);
            continue;
        }
        FileNameHashes fileName;
        child->ieName = UniqueFileName(*child, fileName);
        AddToIndex(child, fileName);
    }
}

void BookmarkNode::NoteFileNameChange(const BookmarkNode& child) {
    childIndex->changedRoots.push_back(child.indexEntry.fileNameRoot);
}

void BookmarkNode::SetAttribute(std::string_view attrName, std::string_view value) {
    BeforeIndexedChange();
    // Called for every attribute of every element read: compares without building strings.
    auto named = [&](std::string_view known) { return EqualsIgnoringCase(attrName, known); };
    if (named("HREF")) {
        AssignAddress(url, value);
    } else if (named("FEEDURL")) {
        AssignAddress(feedUrl.Mutable(), value);
    } else if (named("NAME") && IsFolderKind(kind)) {
        name = value;
    } else if (named("ADD_DATE")) {
        addDate = ReadDate(value);
    } else if (named("LAST_VISIT")) {
        lastVisit = ReadDate(value);
    } else if (named("LAST_MODIFIED")) {
        lastModified = ReadDate(value);
    } else if (named("SHORTCUTURL")) {
        shortcutUrl = value;
    } else if (named("MOZILLATAGS")) {
        AssignUnescapedText(mozillaTags, value, false);
    } else if (named("DESCRIPTION")) {
        description = value;
    } else if (named("IENAME")) {
        if (ieName.empty()) {
            AssignUnescapedText(ieName, value, false);
        }
    } else if (named("PERSONAL_TOOLBAR_FOLDER") && EqualsIgnoringCase(value, "TRUE")) {
        kind = NodeKind::ToolbarFolder;
    } else {
        AddUninterpretedAttribute(attrName, value);
    }
    Refile();
}

void BookmarkNode::AddUninterpretedAttribute(std::string_view attrName, std::string_view value) {
    if (!mozillaTags.empty()) {
        mozillaTags += ' ';
    }
    mozillaTags += attrName;
    if (!value.empty()) {
        mozillaTags += "=\"";
        mozillaTags += value;
        mozillaTags += '"';
    }
}

BookmarkNode* BookmarkNode::FirstIndexedLike(IndexKey key, const BookmarkNode& node) const {
    if (!childIndex) {
        return nullptr;
    }
    const auto at = static_cast<size_t>(key);
    if (node.indexEntry.prepared != Prepared::No && (node.indexEntry.keys & (1u << at)) != 0) {
        return childIndex->First(node.indexEntry.hashes[SlotOf(key)]);
    }
    const std::string& text = key == IndexKey::Url          ? node.url
                              : key == IndexKey::FolderName ? node.name
                                                            : node.feedUrl;
    return childIndex->First(HashIgnoringCase(key, text));
}

BookmarkNode* BookmarkNode::FirstIndexed(IndexKey key, std::string_view text) const {
    return childIndex ? childIndex->First(HashIgnoringCase(key, text)) : nullptr;
}

BookmarkNode* BookmarkNode::FirstToolbarChild() const {
    return childIndex && !childIndex->toolbars.empty() ? childIndex->toolbars.front() : nullptr;
}

void BookmarkNode::NumberIfTaken(BookmarkNode* child) {
    std::string storage;
    const std::string_view key = child->IeKeyView(storage);
    if (FileNameTaken(key, HashIgnoringCase(IndexKey::FileName, key), *child)) {
        FileNameHashes unused;
        child->SetIeName(UniqueFileName(*child, unused));
    }
}

void BookmarkNode::ReindexChild(BookmarkNode* child) {
    child->TrimIeName();
    IndexEntry fresh = child->ComputeIndexEntry(child->HashesOfFileName());
    if (fresh.hashes != child->indexEntry.hashes || fresh.keys != child->indexEntry.keys ||
        fresh.toolbar != child->indexEntry.toolbar) {
        RemoveFromIndex(child);
        AddToIndex(child);
        NoteFileNameChange(*child);
    }
}

BookmarkNode::IndexEntry BookmarkNode::ComputeIndexEntry(FileNameHashes fileName) const {
    IndexEntry entry;
    if (indexEntry.prepared != Prepared::No) {
        entry.hashes = indexEntry.hashes;
        entry.keys = indexEntry.keys;
        entry.toolbar = indexEntry.toolbar;
        entry.hashes[SlotOf(IndexKey::FileName)] = fileName.name;
        entry.fileNameRoot = fileName.root;
        entry.numbered = fileName.numbered;
        return entry;
    }
    auto file = [&](IndexKey key, uint64_t hash) {
        entry.hashes[SlotOf(key)] = hash;
        entry.keys |= static_cast<uint8_t>(1u << static_cast<unsigned>(key));
    };
    if (!url.empty() || IsLink(kind)) {
        file(IndexKey::Url, HashIgnoringCase(IndexKey::Url, url));
    }
    if (IsFolder(kind)) {
        file(IndexKey::FolderName, HashIgnoringCase(IndexKey::FolderName, name));
    } else if (IsFeed(kind)) {
        file(IndexKey::FeedUrl, HashIgnoringCase(IndexKey::FeedUrl, feedUrl));
    }
    file(IndexKey::FileName, fileName.name);
    entry.fileNameRoot = fileName.root;
    entry.numbered = fileName.numbered;
    entry.toolbar = IsToolbarFolder(kind);
    return entry;
}

void BookmarkNode::AddToIndex(BookmarkNode* child, FileNameHashes fileName) {
    child->indexEntry = child->ComputeIndexEntry(fileName);
    for (size_t key = 0; key < kIndexKeys; ++key) {
        if (child->indexEntry.keys & (1u << key)) {
            const size_t slot = SlotOf(static_cast<IndexKey>(key));
            childIndex->Add(child->indexEntry.hashes[slot], slot, child);
        }
    }
    if (child->indexEntry.toolbar) {
        auto& toolbars = childIndex->toolbars;
        toolbars.insert(std::upper_bound(toolbars.begin(), toolbars.end(), child,
                                         [](const BookmarkNode* a, const BookmarkNode* b) {
                                             return a->childOrder < b->childOrder;
                                         }),
                        child);
    }
    if (child->indexEntry.numbered) {
        child->numberedPosition = static_cast<uint32_t>(childIndex->numbered.size());
        childIndex->numbered.push_back(child);
    }
}

void BookmarkNode::RemoveFromIndex(BookmarkNode* child) {
    for (size_t key = 0; key < kIndexKeys; ++key) {
        if (child->indexEntry.keys & (1u << key)) {
            const size_t slot = SlotOf(static_cast<IndexKey>(key));
            childIndex->Remove(child->indexEntry.hashes[slot], slot, child);
        }
    }
    if (child->indexEntry.toolbar) {
        std::erase(childIndex->toolbars, child);
    }
    if (child->indexEntry.numbered) {
        std::vector<BookmarkNode*>& numbered = childIndex->numbered;
        numbered[child->numberedPosition] = numbered.back();
        numbered[child->numberedPosition]->numberedPosition = child->numberedPosition;
        numbered.pop_back();
    }
    if (auto& hints = childIndex->numberingHints; hints && !hints->empty()) {
        hints->erase(NumberingHintKey(child->indexEntry.fileNameRoot, false));
        hints->erase(NumberingHintKey(child->indexEntry.fileNameRoot, true));
    }
    child->indexEntry = IndexEntry{};
}
