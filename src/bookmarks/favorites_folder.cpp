// The Internet Explorer Favorites folder: reader, writer and the folder utilities.
#include "bookmarks/favorites_folder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <fnmatch.h>

#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

namespace {

constexpr char kShortcutSection[] = "InternetShortcut";
// Where Windows keeps, in UTF-7, the Unicode form of an address its code page cannot hold.
constexpr char kUnicodeShortcutSection[] = "InternetShortcut.W";
constexpr char kShortcutKey[] = "URL";
constexpr std::string_view kShortcutExtension = ".url";
constexpr char kToolbarFolderName[] = "Links";

std::string WithoutLineBreaks(std::string_view text) {
    std::string kept(text);
    std::erase_if(kept, [](char c) { return c == '\r' || c == '\n'; });
    return kept;
}

// The address a shortcut holds, whole: its Unicode form when it has one, else the plain one; a CR
// inside the value is dropped, as writing drops it. Nothing when it holds no address at all.
std::optional<std::string> ShortcutUrlOf(const IniFile& shortcut) {
    std::optional<std::string> url;
    if (std::optional<std::string> unicode =
            shortcut.Get(kUnicodeShortcutSection, kShortcutKey, IniFile::kWholeValue)) {
        url = DecodeUtf7(*unicode);
    }
    if (!url || url->empty()) {
        url = shortcut.Get(kShortcutSection, kShortcutKey, IniFile::kWholeValue);
    }
    if (url) {
        *url = WithoutLineBreaks(*url);
    }
    return url;
}

enum class ShortcutChange { Unchanged, Changed, Unreadable };

// What the shortcut `file` becomes when it is to hold `url`: Changed with its new text in `text`,
// Unchanged when it already holds that address, Unreadable when it exists but could not be read
// (rewriting it from nothing would lose what it holds).
ShortcutChange NewShortcutText(const std::string& file, const std::string& url, std::string& text) {
    // A line break would end the value and start lines of its own.
    const std::string value = WithoutLineBreaks(url);
    // Only a regular file is kept and edited: what a symbolic link points to is not ours to
    // copy into the folder.
    text.clear();
    const bool existing = IsRealFile(file);
    if (existing && !ReadWholeFile(file, text)) {
        return ShortcutChange::Unreadable;
    }
    IniFile shortcut(text);
    if (existing && ShortcutUrlOf(shortcut) == value) {
        return ShortcutChange::Unchanged;
    }
    // Blanks at the ends, or quotes around it, would be taken off when read: quoted, they stay.
    const bool quoted =
        !value.empty() && (IsWhiteSpace(value.front()) || IsWhiteSpace(value.back()) ||
                           (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                            value.back() == value.front()));
    const std::string written = quoted ? "\"" + value + "\"" : value;
    shortcut.Set(kShortcutSection, kShortcutKey, written);
    // A Unicode form left as it was would stand for the old address.
    if (shortcut.Get(kUnicodeShortcutSection, kShortcutKey)) {
        shortcut.Set(kUnicodeShortcutSection, kShortcutKey, EncodeUtf7(written));
    }
    text = shortcut.Text();
    return ShortcutChange::Changed;
}

// What a shortcut file stands for. Siblings share one file only when this is equal, as
// AppendChild lets a link present twice keep one name.
struct ShortcutIdentity {
    std::string address;  // lower case
    std::string feedUrl;  // lower case; tells apart feeds that all hold the notice address
    bool operator==(const ShortcutIdentity&) const = default;
};

// A name taken in a folder on disk, by an earlier entry.
struct TakenName {
    bool folder = false;
    ShortcutIdentity identity;
    bool written = false;  // a shortcut was written under it, not deleted
};

// The entry names of one folder on disk, without letter case, as Windows compares them. The
// reader numbers names as the writer does, so that an entry is read under the name it will be
// written under: entries that are apart only on a case-sensitive disk ("Start.url" beside
// "sTart.url"), or that come from two folders read into one, cannot all keep theirs.
class EntryNames {
public:
    void ReserveFolder(std::string_view name) {
        taken.emplace(LowerAscii(name), TakenName{true, {}, false});
    }

    // The name a folder based on `base` gets: `base`, else "base 1", "base 2"... With
    // `shareWithFolders`, a folder of its name is the same folder (as reading merges them).
    std::string TakeFolder(const std::string& base, bool shareWithFolders) {
        return Take(base, TakenName{true, {}, false},
                    [&](const TakenName& held) { return shareWithFolders && held.folder; })
            .first;
    }

    // The name, without extension, a shortcut standing for `identity` gets, and the record of its
    // file, which a shortcut of the same identity shares.
    std::pair<std::string, TakenName*> TakeShortcut(const std::string& base,
                                                    const ShortcutIdentity& identity) {
        return Take(base, TakenName{false, identity, false}, [&](const TakenName& held) {
            return !held.folder && held.identity == identity;
        });
    }

private:
    template <typename MayShare>
    std::pair<std::string, TakenName*> Take(const std::string& base, const TakenName& wanted,
                                            MayShare mayShare) {
        std::string name = base;
        for (int counter = 1;; ++counter) {
            std::string entry = LowerAscii(name);
            if (!wanted.folder) {
                entry += kShortcutExtension;
            }
            auto [slot, added] = taken.try_emplace(std::move(entry), wanted);
            if (added || mayShare(slot->second)) {
                return {std::move(name), &slot->second};
            }
            name = base + " " + std::to_string(counter);
        }
    }

    std::unordered_map<std::string, TakenName> taken;
};

// True when the sub-folder `name` of the folder read into `parent` holds the toolbar folder: the
// Links folder at the top level, or below it the folder a toolbar folder of `parent` was written
// as. A shortcut is never one: a link named Links is a link.
bool IsToolbarFolderEntry(BookmarkNode& parent, const std::string& name, bool topLevel) {
    if (topLevel) {
        return EqualsIgnoringCase(name, kToolbarFolderName);
    }
    BookmarkNode* toolbar = parent.FirstToolbarChild();
    return toolbar != nullptr && EqualsIgnoringCase(toolbar->IeKey(), name);
}

// The names taken on disk by the entries read so far into each folder of the tree.
using ReadNames = std::unordered_map<const BookmarkNode*, EntryNames>;

// The entries of `folder` in byte order, so that of the entries whose names meet without letter
// case the same one keeps its name at every read, whatever order the disk lists them in. The
// top-level Links folder comes first: the toolbar is written there, so what it holds keeps its
// names over what other folders read as the toolbar ("links") bring.
std::vector<FolderEntry> EntriesInReadingOrder(const std::string& folder, bool topLevel) {
    std::vector<FolderEntry> entries = ListFolderEntries(folder);
    std::sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (topLevel && (a.name == kToolbarFolderName) != (b.name == kToolbarFolderName)) {
            return a.name == kToolbarFolderName;
        }
        return a.name < b.name;
    });
    return entries;
}

// What an entry of a Favorites folder stands for.
struct ReadEntry {
    bool folder = false;
    std::string baseName;  // without the shortcut's extension
    std::string address;
};

// What `entry` stands for; nothing when it is neither a folder nor a shortcut.
std::optional<ReadEntry> ReadEntryOf(const FolderEntry& entry) {
    if (entry.type == EntryType::Folder) {
        // 'Release 1.2' is a folder name, not a name and extension.
        return ReadEntry{true, entry.name, {}};
    }
    if (entry.type != EntryType::File) {
        return std::nullopt;  // symbolic links and special files
    }
    const size_t dot = entry.name.rfind('.');
    if (dot == std::string::npos ||
        !EqualsIgnoringCase(std::string_view(entry.name).substr(dot), kShortcutExtension)) {
        return std::nullopt;
    }
    // An empty address is a link without one, as written for one; a file without any is not a
    // shortcut, and turning it into a folder would invent one.
    std::optional<std::string> url = ShortcutUrlOf(IniFile::Load(entry.path));
    if (!url) {
        return std::nullopt;
    }
    return ReadEntry{false, entry.name.substr(0, dot), std::move(*url)};
}

// Fills `node` with what `entry`, read into `parent`, stands for, under the name the writer will
// give it there.
void FillNode(BookmarkNode& node, const ReadEntry& entry, BookmarkNode& parent, bool topLevel,
              ReadNames& names) {
    node.Reset();
    node.SetFromFavorites(true);
    node.SetKind(entry.folder                                            ? NodeKind::NewFolder
                 : EqualsIgnoringCase(entry.address, kFeedNoticeAddress) ? NodeKind::NewFeed
                                                                         : NodeKind::NewLink);
    // A name the writer would not give a file (blanks at its ends, control characters) is read
    // as the one it gives, so that the node written back comes back as itself.
    const std::string fileName = favorites_folder_internal::SafeFileName(entry.baseName);
    // Every folder read as the top-level toolbar ("Links", "links"...) is the one written as
    // Links.
    std::string name = kToolbarFolderName;
    if (!(topLevel && entry.folder && IsToolbarFolderEntry(parent, fileName, true))) {
        EntryNames& taken = names[&parent];
        name = entry.folder ? taken.TakeFolder(fileName, true)
                            : taken.TakeShortcut(fileName, {LowerAscii(entry.address), {}}).first;
    }
    node.SetName(EscapeText(name));
    node.SetIeName(name);
    node.ieNameFixed = true;
    node.SetUrl(entry.address);
    if (entry.folder && IsToolbarFolderEntry(parent, name, topLevel)) {
        node.SetKind(NodeKind::ToolbarFolder);
    }
}

bool ReadEntries(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run, int depth,
                 ReadNames& names) {
    const bool topLevel = &parent == run.Root();
    BookmarkNode node;
    for (const FolderEntry& entry : EntriesInReadingOrder(folder, topLevel)) {
        if (run.StopRequested()) {
            return false;
        }
        const std::optional<ReadEntry> read = ReadEntryOf(entry);
        if (!read) {
            continue;
        }
        FillNode(node, *read, parent, topLevel, names);
        BookmarkNode* child = MergeChild(parent, node);
        // The deepest folder is merged but not read: what lies below stays on disk untouched,
        // since the writer leaves alone whatever the tree does not name.
        if (read->folder && depth + 1 < kMaxFolderDepth &&
            !ReadEntries(entry.path, *child, run, depth + 1, names)) {
            return false;
        }
    }
    return true;
}

class FavoritesWriter {
public:
    // New shortcuts are staged in a hidden folder of `folder` until Finish().
    FavoritesWriter(const std::string& folder, const BookmarkRun& run, std::vector<uint64_t>* held)
        : run(run), held(held), batch(folder) {}

    // `parent` lies `depth` folders below the root and has the identity `identity`.
    void WriteChildren(const std::string& folder, BookmarkNode& parent, uint64_t identity,
                       int depth) {
        const bool atRoot = &parent == run.Root();
        EntryNames taken;
        const ShortcutFileNames shortcutFiles = ShortcutFilesIn(folder);
        if (atRoot) {
            // The top-level Links folder reads back as the toolbar folder, whatever was in it.
            taken.ReserveFolder(kToolbarFolderName);
        }
        for (BookmarkNode* child = parent.FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            const NodeKind kind = child->Kind();
            const Place place{ChildIdentity(identity, *child), depth + 1};
            if (IsToolbarFolder(kind) && atRoot) {
                const std::string sub = JoinPath(folder, kToolbarFolderName);
                if (CreateFolder(sub)) {
                    Hold(place);
                    WriteChildren(sub, *child, place.identity, place.depth);
                } else {
                    failed = true;  // a file or a symbolic link is in the way
                }
            } else if (IsFolderKind(kind)) {
                // Below the top level a toolbar folder is an ordinary folder on disk.
                WriteFolder(folder, *child, place, taken);
            } else if (IsLink(kind) || IsFeed(kind)) {
                WriteShortcut(folder, *child, place, taken, shortcutFiles);
            }
        }
    }

    // Gives the shortcuts written so far their names, all made durable at once. False when
    // something the tree names could not be written or deleted.
    bool Finish() {
        const std::vector<bool> arrived = batch.Commit();
        for (size_t i = 0; i < arrived.size(); ++i) {
            if (arrived[i]) {
                Hold(staged[i]);
            } else {
                failed = true;
            }
        }
        staged.clear();
        return !failed;
    }

private:
    // The shortcut files of a folder by the name the writer gives them, with the extension in
    // lower case: "News.URL" under "News.url".
    using ShortcutFileNames = std::unordered_map<std::string, std::string>;

    static ShortcutFileNames ShortcutFilesIn(const std::string& folder) {
        ShortcutFileNames names;
        for (FolderEntry& entry : ListFolderEntries(folder)) {
            const std::string_view name = entry.name;
            if (entry.type != EntryType::File || name.size() < kShortcutExtension.size()) {
                continue;
            }
            const size_t base = name.size() - kShortcutExtension.size();
            if (!EqualsIgnoringCase(name.substr(base), kShortcutExtension)) {
                continue;
            }
            // The file with the extension as written wins over its twins in other cases.
            std::string written = entry.name.substr(0, base) + std::string(kShortcutExtension);
            const bool asWritten = written == entry.name;
            auto [slot, added] = names.try_emplace(std::move(written), entry.name);
            if (!added && asWritten) {
                slot->second = std::move(entry.name);
            }
        }
        return names;
    }

    struct Place {
        uint64_t identity;
        int depth;  // of the node itself: the root's children are at 1
    };

    bool Missing(const BookmarkNode& node) const {
        return run.DeleteMissing() && node.seenCount < run.SourceCount();
    }

    // Notes that the folder now holds the node at `place`, where the reader will find it again.
    void Hold(const Place& place) {
        if (held != nullptr && place.depth <= kMaxFolderDepth) {
            held->push_back(place.identity);
        }
    }

    // Keeps in `child` the name it lives under, when that is not its key, so that the node read
    // back from there (a feed in particular, which matches only by file name) finds it again.
    static void KeepFileName(BookmarkNode& child, const std::string& key,
                             const std::string& fileName) {
        if (fileName != key) {
            child.SetIeName(fileName);
        }
    }

    void WriteFolder(const std::string& folder, BookmarkNode& child, const Place& place,
                     EntryNames& taken) {
        const std::string key = child.IeKey();
        const std::string base = favorites_folder_internal::SafeFileName(key);
        // Folders whose keys meet (on disk, once made safe) would share one folder, and the
        // second would read back as the first: numbered as shortcuts are.
        const std::string name = taken.TakeFolder(base, false);
        KeepFileName(child, key, name);
        const std::string sub = JoinPath(folder, name);
        if (!CreateFolder(sub)) {
            failed = true;  // a file or a symbolic link is in the way
            return;
        }
        const size_t stagedBefore = batch.Size();
        WriteChildren(sub, child, place.identity, place.depth);
        // Removing fails while something is left in it, as it should; a shortcut still waiting
        // in the batch is something too.
        if (child.Kind() == NodeKind::Folder && Missing(child) && batch.Size() == stagedBefore &&
            RemoveFolder(sub)) {
            return;
        }
        Hold(place);
    }

    void WriteShortcut(const std::string& folder, BookmarkNode& child, const Place& place,
                       EntryNames& taken, const ShortcutFileNames& shortcutFiles) {
        const bool notice = IsFeed(child.Kind()) && child.Url().empty();
        const std::string address = notice ? std::string(kFeedNoticeAddress) : child.Url();
        const ShortcutIdentity identity{LowerAscii(address),
                                        notice ? LowerAscii(child.FeedUrl()) : std::string()};
        const std::string key = child.IeKey();
        const std::string base = favorites_folder_internal::SafeFileName(key);
        const auto [name, slot] = taken.TakeShortcut(base, identity);
        KeepFileName(child, key, name);

        // A shortcut read from "NAME.URL" is rewritten there, not beside it as "NAME.url".
        const std::string fileName = name + std::string(kShortcutExtension);
        const auto onDisk = shortcutFiles.find(fileName);
        const std::string file =
            JoinPath(folder, onDisk != shortcutFiles.end() ? onDisk->second : fileName);
        const bool settled = child.Kind() == NodeKind::Link || child.Kind() == NodeKind::Feed;
        if (slot->written) {
            return;  // an earlier copy of the same bookmark holds the file
        }
        if (settled && Missing(child)) {
            // A shortcut the user already deleted is not there to be removed.
            failed = (!RemoveFile(file) && PathExists(file)) || failed;
            return;
        }
        std::string text;
        switch (NewShortcutText(file, address, text)) {
            case ShortcutChange::Unchanged:
                slot->written = true;
                Hold(place);
                return;
            case ShortcutChange::Changed:
                slot->written = batch.Add(file, text);
                if (slot->written) {
                    staged.push_back(place);
                }
                break;
            case ShortcutChange::Unreadable:
                break;
        }
        failed = !slot->written || failed;
    }

    const BookmarkRun& run;
    std::vector<uint64_t>* held;
    FileBatch batch;
    std::vector<Place> staged;  // of the shortcuts in `batch`, in the same order
    bool failed = false;
};

bool CopyEntries(const std::string& source, const std::string& target) {
    bool ok = true;
    for (const FolderEntry& entry : ListFolderEntries(source)) {
        const std::string destination = JoinPath(target, entry.name);
        if (entry.type == EntryType::File) {
            std::string content;
            ok = ReadWholeFile(entry.path, content) && WriteFileAtomically(destination, content) &&
                 ok;
        } else if (entry.type == EntryType::Folder) {
            ok = CopyFolderTree(entry.path, destination) && ok;
        }
    }
    return ok;
}

bool PurgeEntries(const std::string& folder, bool removeSubfolders) {
    bool ok = true;
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (entry.type == EntryType::Folder) {
            if (removeSubfolders) {
                ok = PurgeEntries(entry.path, true) && RemoveFolder(entry.path) && ok;
            }
        } else {
            ok = RemoveFile(entry.path) && ok;  // a symbolic link goes, not what it points to
        }
    }
    return ok;
}

}  // namespace

namespace favorites_folder_internal {

std::string SafeFileName(std::string_view key) {
    std::string name;
    name.reserve(key.size());
    for (char c : key) {
        if (c == '/' || c == '\0') {
            continue;
        }
        // Control characters (line breaks, escapes) make file names that break listings and
        // terminals; a run of them stands as one blank.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
        if (!control) {
            name += c;
        } else if (name.empty() || name.back() != ' ') {
            name += ' ';
        }
    }
    // A leading dot hides the entry from the next read, which would take the bookmark for
    // deleted. White space goes with it because IeKey() trims a name given back as ieName.
    size_t start = 0;
    while (start < name.size() && (name[start] == '.' || IsWhiteSpace(name[start]))) {
        ++start;
    }
    name = std::string(TrimEnd(std::string_view(name).substr(start)));
    // A key from a downloaded Bookset may be longer than a file name can be, extension included.
    constexpr size_t kMaxName = 255 - kShortcutExtension.size();
    if (name.size() > kMaxName) {
        name = std::string(TrimEnd(CutAtCharacter(name, kMaxName)));
    }
    return name.empty() ? "_" : name;
}

}  // namespace favorites_folder_internal

bool ReadFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run) {
    ReadNames names;
    return ReadEntries(folder, parent, run, 0, names);
}

bool WriteFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run,
                    std::vector<uint64_t>* held) {
    // The folder handed in may be a symbolic link (Favorites kept elsewhere); only what lies
    // inside it is never followed.
    if (!FolderExists(folder)) {
        return true;
    }
    FavoritesWriter writer(folder, run, held);
    writer.WriteChildren(folder, parent, kRootIdentity, 0);
    return writer.Finish();
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
    const bool everything = pattern == "*.*" || pattern == "*";
    std::vector<std::string> paths;
    for (FolderEntry& entry : ListFolderEntries(folder)) {
        if (everything || fnmatch(pattern.c_str(), entry.name.c_str(), FNM_CASEFOLD) == 0) {
            paths.push_back(std::move(entry.path));
        }
    }
    return paths;
}

std::string ReadShortcutUrl(const std::string& file) {
    return ShortcutUrlOf(IniFile::Load(file)).value_or(std::string());
}

bool WriteShortcutUrl(const std::string& file, const std::string& url) {
    std::string text;
    switch (NewShortcutText(file, url, text)) {
        case ShortcutChange::Unchanged:
            return true;
        case ShortcutChange::Changed:
            return WriteFileAtomically(file, text);
        case ShortcutChange::Unreadable:
            break;
    }
    return false;
}

std::string FavoritesFolderPath() {
    const std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    std::string path = JoinPath(home, "Favorites");
    CreateFolder(path);
    return path;
}

std::string ResolveFavoritesPlaceholder(const std::string& bookPath) {
    return bookPath == kFavoritesPlaceholder ? FavoritesFolderPath() : bookPath;
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
    if (PathExists(target) || !CreateFolderTree(target)) {
        return false;
    }
    return CopyEntries(source, target);
}

bool PurgeFolder(const std::string& folder, bool removeSubfolders) {
    if (!FolderExists(folder)) {
        return true;
    }
    return PurgeEntries(folder, removeSubfolders);
}
