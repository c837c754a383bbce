// Backups of the browsers' bookmarks: one generation per run, pruned by the list in backup.log.
#include "sync/backups.h"

#include <cstddef>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <vector>

#include "bookmarks/favorites_folder.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"

namespace {

constexpr char kBackupList[] = "backup.log";

// `name` as one visible folder name inside the backup root: "/" and NUL dropped, then leading
// dots, since the folder listing that pruning walks skips hidden entries; "_" when nothing is left.
// Not SafeFileName of the Favorites: that one also trims blanks and control characters, which would
// move the backups of such browser names to another folder and leave the earlier ones unpruned.
std::string SourceFolderName(std::string_view name) {
    std::string safe;
    for (char c : name) {
        if (c != '/' && c != '\0' && !(safe.empty() && c == '.')) {
            safe += c;
        }
    }
    return safe.empty() ? "_" : safe;
}

// A stamp read back from backup.log names entries inside every source folder; one that is not a
// plain name could make pruning delete elsewhere.
bool IsPlainName(std::string_view stamp) {
    return stamp != "." && stamp != ".." && stamp.find('/') == std::string_view::npos &&
           stamp.find('\0') == std::string_view::npos;
}

std::vector<std::string> ReadBackupList(const std::string& path) {
    std::vector<std::string> stamps;
    std::string content;
    if (!ReadWholeFile(path, content)) {
        return stamps;
    }
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string_view stamp = std::string_view(content).substr(start, end - start);
        if (!stamp.empty() && IsPlainName(stamp)) {
            stamps.emplace_back(stamp);
        }
        start = end + 1;
    }
    return stamps;
}

// The endings of the copies of bookmark files: Netscape, Chromium, Firefox's database.
constexpr const char* kCopyExtensions[] = {".html", ".json", ".sqlite"};

void RemoveGeneration(const std::string& backupRoot, const std::string& stamp) {
    for (const FolderEntry& source : ListFolderEntries(backupRoot)) {
        if (source.type != EntryType::Folder) {
            continue;
        }
        std::string favoritesCopy = JoinPath(source.path, stamp);
        if (IsRealFolder(favoritesCopy)) {
            PurgeFolder(favoritesCopy, true);
            RemoveFolder(favoritesCopy);
        } else {
            for (const char* extension : kCopyExtensions) {
                std::string bookmarksCopy = JoinPath(source.path, stamp + extension);
                if (!IsRealFolder(bookmarksCopy)) {
                    RemoveFile(bookmarksCopy);
                }
            }
        }
    }
}

// True when some source folder holds a copy named `stamp`: copies take their names only when
// complete, so a generation without any was cut short before its first copy was made.
bool HasCopies(const std::vector<FolderEntry>& sourceFolders, const std::string& stamp) {
    for (const FolderEntry& source : sourceFolders) {
        if (source.type != EntryType::Folder) {
            continue;
        }
        if (IsRealFolder(JoinPath(source.path, stamp))) {
            return true;
        }
        for (const char* extension : kCopyExtensions) {
            if (IsRealFile(JoinPath(source.path, stamp + extension))) {
                return true;
            }
        }
    }
    return false;
}

// The copy named `stamp` + `extension` in the source folder `folder` made by the latest
// generation before `stamp` that has one, as backup.log in `backupRoot` orders them; empty when
// none has. `extension` empty means a copied folder.
std::string PreviousCopy(const std::string& backupRoot, const std::string& folder,
                         const std::string& stamp, const std::string& extension) {
    const std::vector<std::string> stamps = ReadBackupList(JoinPath(backupRoot, kBackupList));
    for (auto listed = stamps.rbegin(); listed != stamps.rend(); ++listed) {
        if (*listed == stamp) {
            continue;
        }
        const std::string copy = JoinPath(folder, *listed + extension);
        if (extension.empty() ? IsRealFolder(copy) : IsRealFile(copy)) {
            return copy;
        }
    }
    return {};
}

// Makes `target` a copy of the file `source`: a further name of `previous`, the same file in the
// previous generation, when it holds the same bytes (backups are replaced, never written in
// place, so they can share one file), else a copy of its own. `atomic` copies go through a
// temporary file; the others are for a staging folder that is flushed as a whole.
bool CopyOrLink(const std::string& source, const std::string& target, const std::string& previous,
                bool atomic) {
    if (!previous.empty() && SameFileContent(source, previous) && LinkFile(previous, target)) {
        return true;
    }
    return atomic ? CopyFileAtomically(source, target) : CopyFileInto(source, target);
}

// Copies the visible files and sub-folders of `source` into the new folder `target`, each file
// linked to its twin below `previous` when that holds the same bytes. False when `target` could
// not be made or something was not copied.
bool CopyFavorites(const std::string& source, const std::string& target,
                   const std::string& previous) {
    if (!CreateFolder(target)) {
        return false;
    }
    bool ok = true;
    for (const FolderEntry& entry : ListFolderEntries(source)) {
        const std::string destination = JoinPath(target, entry.name);
        const std::string twin = previous.empty() ? std::string() : JoinPath(previous, entry.name);
        if (entry.type == EntryType::File) {
            ok = CopyOrLink(entry.path, destination, twin, false) && ok;
        } else if (entry.type == EntryType::Folder) {
            ok = CopyFavorites(entry.path, destination, twin) && ok;
        }
    }
    return ok;
}

// `folder`/`stamp` + `extension`, or the first free of "`stamp` 2", "`stamp` 3", ... before it.
std::string FreeTarget(const std::string& folder, const std::string& stamp,
                       const std::string& extension) {
    std::string target = JoinPath(folder, stamp + extension);
    for (int number = 2; PathExists(target); ++number) {
        target = JoinPath(folder, stamp + " " + std::to_string(number) + extension);
    }
    return target;
}

}  // namespace

bool BackupAll(const std::string& backupRoot, const std::string& stamp, int numBackups,
               const std::function<void(const std::string&)>& showMessage) {
    CreateFolderTree(backupRoot);
    std::string listPath = JoinPath(backupRoot, kBackupList);
    std::vector<std::string> stamps = ReadBackupList(listPath);
    const std::vector<FolderEntry> sourceFolders = ListFolderEntries(backupRoot);
    std::erase_if(stamps,
                  [&](const std::string& listed) { return !HasCopies(sourceFolders, listed); });
    stamps.push_back(stamp);

    size_t keep = numBackups > 0 ? static_cast<size_t>(numBackups) : 0;
    size_t drop = stamps.size() > keep ? stamps.size() - keep : 0;
    for (size_t i = 0; i < drop; ++i) {
        RemoveGeneration(backupRoot, stamps[i]);
    }
    stamps.erase(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(drop));

    std::string content;
    for (const std::string& kept : stamps) {
        content += kept + "\n";
    }
    if (!WriteFileAtomically(listPath, content)) {
        if (showMessage) {
            showMessage("This sucks!");
        }
        return false;
    }
    return true;
}

std::string BackupStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // English AM/PM whatever the locale: later runs read the names back.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%Y-%m-%d %I-%M-%S %p");
    return out.str();
}

bool BackupSource(const std::string& backupRoot, BrowserType kind, const std::string& path,
                  const std::string& name, const std::string& stamp,
                  const std::function<void(const std::string&)>& log) {
    std::string source = ResolveFavoritesPlaceholder(path);
    std::string folder = JoinPath(backupRoot, SourceFolderName(name));
    CreateFolderTree(folder);

    if (IsNetscapeKind(kind) || kind == BrowserType::Chromium) {
        const std::string extension = kind == BrowserType::Chromium ? ".json" : ".html";
        return !PathExists(source) ||
               CopyOrLink(source, FreeTarget(folder, stamp, extension),
                          PreviousCopy(backupRoot, folder, stamp, extension), true);
    }
    if (kind == BrowserType::InternetExplorer) {
        StagingFolder staging(folder);
        if (staging.Path().empty()) {
            return false;
        }
        // The copy is flushed to disk once, as a whole, before it takes its name.
        const std::string copy = JoinPath(staging.Path(), "copy");
        return CopyFavorites(source, copy, PreviousCopy(backupRoot, folder, stamp, "")) &&
               FlushToDisk(copy) && RenameToFreeName(copy, FreeTarget(folder, stamp, ""));
    }
    if (kind == BrowserType::FirefoxPlaces) {
        if (!PathExists(PlacesDatabasePath(source))) {
            return true;
        }
        // Built where the next run's leftover cleanup finds it, should this one be killed.
        StagingFolder staging(folder);
        const std::string copy = JoinPath(staging.Path(), "copy.sqlite");
        return !staging.Path().empty() && BackUpPlaces(source, copy) &&
               RenameToFreeName(copy, FreeTarget(folder, stamp, ".sqlite"));
    }
    if (log) {
        log("Unable to detect the browser type.");
    }
    return true;
}
