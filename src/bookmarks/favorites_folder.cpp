// The Internet Explorer Favorites folder: reader, writer and the folder utilities.
#include "bookmarks/favorites_folder.h"

#include <string_view>
#include <unordered_map>

#include <fnmatch.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/user_folders.h"

namespace {

constexpr char kShortcutSection[] = "InternetShortcut";
constexpr char kShortcutKey[] = "URL";
constexpr std::string_view kShortcutExtension = ".url";
constexpr char kToolbarFolderName[] = "Links";

bool ReadEntries(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run,
                 int depth) {
    const bool topLevel = &parent == run.Root();
    BookmarkNode node;
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (run.StopRequested()) {
            return false;
        }
        const bool isFolder = entry.type == EntryType::Folder;
        std::string baseName;
        std::string address;
        if (isFolder) {
            baseName = entry.name;  // 'Release 1.2' is a folder name, not a name and extension
        } else if (entry.type == EntryType::File) {
            const size_t dot = entry.name.rfind('.');
            if (dot == std::string::npos ||
                !EqualsIgnoringCase(std::string_view(entry.name).substr(dot), kShortcutExtension)) {
                continue;
            }
            address = ReadShortcutUrl(entry.path);
            if (address.empty()) {
                continue;  // nothing to link to; turning it into a folder would invent one
            }
            baseName = entry.name.substr(0, dot);
        } else {
            continue;  // symbolic links and special files
        }

        node.Reset();
        node.fromFavorites = true;
        node.kind = isFolder                                          ? NodeKind::NewFolder
                    : EqualsIgnoringCase(address, kFeedNoticeAddress) ? NodeKind::NewFeed
                                                                      : NodeKind::NewLink;
        node.name = EscapeText(baseName);
        node.ieName = baseName;
        node.ieNameFixed = true;
        node.url = address;
        if (topLevel && EqualsIgnoringCase(node.name, "links")) {
            node.kind = NodeKind::ToolbarFolder;
        }
        BookmarkNode* child = MergeChild(parent, node);
        // The deepest folder is merged but not read: what lies below stays on disk untouched,
        // since the writer leaves alone whatever the tree does not name.
        if (isFolder && depth + 1 < kMaxFolderDepth &&
            !ReadEntries(entry.path, *child, run, depth + 1)) {
            return false;
        }
    }
    return true;
}

// What a shortcut file stands for. Siblings share one file only when this is equal, as
// AppendChild lets a link present twice keep one name.
struct ShortcutIdentity {
    std::string address;  // lower case
    std::string feedUrl;  // lower case; tells apart feeds that all hold the notice address
    bool operator==(const ShortcutIdentity&) const = default;
};

// A name taken in the folder being written, by an earlier sibling.
struct TakenName {
    bool folder = false;
    ShortcutIdentity identity;
    bool written = false;  // a shortcut was written under it, not deleted
};

class FavoritesWriter {
public:
    explicit FavoritesWriter(const BookmarkRun& run) : run(run) {}

    void WriteChildren(const std::string& folder, BookmarkNode& parent) {
        const bool atRoot = &parent == run.Root();
        std::unordered_map<std::string, TakenName> taken;  // by lower-case entry name
        for (BookmarkNode* child = parent.FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            const NodeKind kind = child->kind;
            if (IsToolbarFolder(kind)) {
                const std::string sub = JoinPath(folder, kToolbarFolderName);
                if (atRoot && CreateFolder(sub)) {
                    WriteChildren(sub, *child);
                }
            } else if (IsFolder(kind)) {
                WriteFolder(folder, parent, *child, taken);
            } else if (IsLink(kind) || IsFeed(kind)) {
                WriteShortcut(folder, parent, *child, taken);
            }
        }
    }

private:
    bool Missing(const BookmarkNode& node) const {
        return run.DeleteMissing() && node.seenCount < run.SourceCount();
    }

    // Keeps in `child` the name it lives under, when that is not its key, so that the node read
    // back from there (a feed in particular, which matches only by file name) finds it again.
    static void KeepFileName(BookmarkNode& parent, BookmarkNode& child, const std::string& key,
                             const std::string& fileName) {
        if (fileName != key) {
            child.ieName = fileName;
            parent.ReindexChild(&child);
        }
    }

    void WriteFolder(const std::string& folder, BookmarkNode& parent, BookmarkNode& child,
                     std::unordered_map<std::string, TakenName>& taken) {
        const std::string key = child.IeKey();
        const std::string name = internal::SafeFileName(key);
        KeepFileName(parent, child, key, name);
        // Folders with one name share their folder on disk; only shortcuts are numbered.
        taken.try_emplace(LowerAscii(name), TakenName{true, {}, false});
        const std::string sub = JoinPath(folder, name);
        if (!CreateFolder(sub)) {
            return;  // a file or a symbolic link is in the way
        }
        WriteChildren(sub, child);
        if (child.kind == NodeKind::Folder && Missing(child)) {
            RemoveFolder(sub);  // fails while something is left in it, as it should
        }
    }

    void WriteShortcut(const std::string& folder, BookmarkNode& parent, BookmarkNode& child,
                       std::unordered_map<std::string, TakenName>& taken) {
        const bool notice = IsFeed(child.kind) && child.url.empty();
        const std::string address = notice ? std::string(kFeedNoticeAddress) : child.url;
        const ShortcutIdentity identity{LowerAscii(address),
                                        notice ? LowerAscii(child.feedUrl) : std::string()};
        const std::string key = child.IeKey();
        const std::string base = internal::SafeFileName(key);
        std::string name = base;
        TakenName* slot = nullptr;
        for (int counter = 1;; ++counter) {
            auto [found, added] =
                taken.try_emplace(LowerAscii(name + std::string(kShortcutExtension)),
                                  TakenName{false, identity, false});
            if (added || (!found->second.folder && found->second.identity == identity)) {
                slot = &found->second;
                break;
            }
            name = base + " " + std::to_string(counter);
        }
        KeepFileName(parent, child, key, name);

        const std::string file = JoinPath(folder, name + std::string(kShortcutExtension));
        const bool settled = child.kind == NodeKind::Link || child.kind == NodeKind::Feed;
        if (slot->written) {
            return;  // an earlier copy of the same bookmark holds the file
        }
        if (settled && Missing(child)) {
            RemoveFile(file);
        } else {
            slot->written = WriteShortcutUrl(file, address);
        }
    }

    const BookmarkRun& run;
};

bool CopyEntries(const std::string& source, const std::string& target) {
    bool copied = true;
    for (const FolderEntry& entry : ListFolderEntries(source)) {
        const std::string destination = JoinPath(target, entry.name);
        if (entry.type == EntryType::File) {
            std::string content;
            copied = ReadWholeFile(entry.path, content) &&
                     WriteFileAtomically(destination, content) && copied;
        } else if (entry.type == EntryType::Folder) {
            copied = CopyFolderTree(entry.path, destination) && copied;
        }
    }
    return copied;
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

namespace internal {

std::string SafeFileName(std::string_view key) {
    std::string name;
    name.reserve(key.size());
    for (char c : key) {
        if (c != '/' && c != '\0') {
            name += c;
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
        name.resize(kMaxName);
    }
    return name.empty() ? "_" : name;
}

}  // namespace internal

bool ReadFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run) {
    return ReadEntries(folder, parent, run, 0);
}

bool WriteFavorites(const std::string& folder, BookmarkNode& parent, const BookmarkRun& run) {
    // The folder handed in may be a symbolic link (Favorites kept elsewhere); only what lies
    // inside it is never followed.
    if (IsFolder(folder)) {
        FavoritesWriter(run).WriteChildren(folder, parent);
    }
    return true;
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
    return IniFile::Load(file).Get(kShortcutSection, kShortcutKey).value_or(std::string());
}

bool WriteShortcutUrl(const std::string& file, const std::string& url) {
    // A line break would end the value and start lines of its own.
    std::string value;
    for (char c : url) {
        if (c != '\r' && c != '\n') {
            value += c;
        }
    }
    // Only a regular file is kept and edited: what a symbolic link points to is not ours to
    // copy into the folder.
    std::string text;
    const bool existing = IsRealFile(file);
    if (existing && !ReadWholeFile(file, text)) {
        return false;  // rewriting it from nothing would lose what we could not read
    }
    IniFile shortcut(text);
    if (existing && shortcut.Get(kShortcutSection, kShortcutKey) == value) {
        return true;
    }
    shortcut.Set(kShortcutSection, kShortcutKey, value);
    return shortcut.Save(file);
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

bool CopyFolderTree(const std::string& source, const std::string& target) {
    if (PathExists(target) || !CreateFolderTree(target)) {
        return false;
    }
    return CopyEntries(source, target);
}

bool PurgeFolder(const std::string& folder, bool removeSubfolders) {
    if (!IsFolder(folder)) {
        return true;
    }
    return PurgeEntries(folder, removeSubfolders);
}
