// BrowserFlow: adding browsers (wizard, registration, purge, first import) and removing one.
#include "app/browser_flow.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include "app/browser_list.h"
#include "app/settings_session.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/chromium_file.h"
#include "bookmarks/favorites_folder.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"
#include "platform/translation.h"
#include "sync/backups.h"
#include "sync/browser_check.h"

namespace {

constexpr char kSection[] = "Corvonest";

std::string SectionOf(int32_t id) {
    return "Browser " + std::to_string(id);
}

// `pattern` with its first "%s" replaced by `value`.
std::string FormatText(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) {
        pattern.replace(at, 2, value);
    }
    return pattern;
}

// The number for a new browser: NextBrowserID, but never one that a registered browser holds,
// as in a file whose browsers were entered by hand without NextBrowserID.
int32_t NewBrowserNumber(int32_t next, const BrowserList& browsers) {
    int32_t number = std::max<int32_t>(next, 1);
    for (const BrowserEntry& entry : browsers) {
        if (entry.id >= number && entry.id < INT32_MAX) {
            number = entry.id + 1;
        }
    }
    return number;
}

bool IsWriteProtected(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR);
}

// Deletes the visible entries of `folder` and everything below them. Symbolic links go
// themselves; write-protected entries stay, as a read-only file stays on other systems.
bool PurgeEntries(const std::string& folder) {
    bool purged = true;
    for (const FolderEntry& entry : ListFolderEntries(folder)) {
        if (IsWriteProtected(entry.path)) {
            purged = false;
        } else if (entry.type == EntryType::Folder) {
            purged = PurgeEntries(entry.path) && RemoveFolder(entry.path) && purged;
        } else {
            purged = RemoveFile(entry.path) && purged;
        }
    }
    return purged;
}

// True when `inner` is `outer` or lies below it (both normalised).
bool IsInside(const std::string& inner, const std::string& outer) {
    const std::string a = NormalisePath(inner);
    const std::string b = NormalisePath(outer);
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 &&
                      (b == "/" || a[b.size()] == '/'));
}

// The copy a backup run would make of `browser`'s bookmarks at `path`, as a generation of its
// own. A Backup folder inside the folder about to be purged would lose the copy with it.
bool CopyIntoBackup(const BrowserEntry& browser, const std::string& path,
                    const std::string& backupFolder, int numBackups) {
    if (browser.Type == BrowserType::InternetExplorer && IsInside(backupFolder, path)) {
        return false;
    }
    const std::string stamp = BackupStamp();
    return BackupAll(backupFolder, stamp, numBackups, nullptr) &&
           BackupSource(backupFolder, browser.Type, path, browser.Name, stamp, nullptr);
}

// What writing an empty tree into a browser's own store needs of a run.
class PurgeRun : public BookmarkRun {
public:
    explicit PurgeRun(const BookmarkNode& root) : root(root) {}
    const BookmarkNode* Root() const override { return &root; }
    bool StopRequested() const override { return false; }
    bool DeleteMissing() const override { return false; }
    int SourceCount() const override { return 0; }

private:
    const BookmarkNode& root;
};

// Empties the bookmarks of a Chromium Bookmarks file or a places database the way the browser
// would after the user deleted them all: its roots, ids and everything else it keeps stay. A
// Bookmarks file the browser has not written yet holds nothing to empty.
bool EmptyBrowserStore(BrowserType type, const std::string& path) {
    BookmarkNode empty;
    const PurgeRun run(empty);
    if (type == BrowserType::Chromium) {
        return !PathExists(path) || SaveChromiumFile(path, empty, run);
    }
    return WritePlaces(path, empty, run);
}

}  // namespace

std::string PurgeBrowserBookmarks(const BrowserEntry& browser, const std::string& backupFolder,
                                  int numBackups) {
    const bool favorites = browser.Type == BrowserType::InternetExplorer;
    const bool chromium = browser.Type == BrowserType::Chromium;
    const bool places = browser.Type == BrowserType::FirefoxPlaces;
    if (!favorites && !chromium && !places && !IsNetscapeKind(browser.Type)) {
        return "";
    }
    const std::string path = ResolveFavoritesPlaceholder(browser.BookPath);
    // The browser would write its own bookmarks back over the emptied store, or, for a
    // database, write beside this program into the same file.
    if ((chromium && IsChromiumProfileInUse(path)) || (places && IsPlacesProfileLocked(path))) {
        return FormatText(Translated("The browser is running with the bookmarks in %s, so "
                                     "nothing was deleted."),
                          path);
    }
    if (!CopyIntoBackup(browser, path, backupFolder, numBackups)) {
        return FormatText(
            Translated("The current bookmarks in %s could not be copied into the Backup "
                       "folder, so nothing was deleted."),
            path);
    }
    if (favorites) {
        if (!PurgeEntries(path)) {
            return FormatText(Translated("Error purging favorites folder: %s"), browser.BookPath);
        }
        if (!FolderExists(path) && !CreateFolder(path)) {
            return Translated("Error re-creating favorites folder.");
        }
        return "";
    }
    if (chromium || places) {
        if (!EmptyBrowserStore(browser.Type, path)) {
            return Translated(chromium ? "An error occurred purging the existing Bookmarks file"
                                       : "An error occurred purging the existing places.sqlite");
        }
        return "";
    }
    // Emptied rather than deleted: the first import reads an empty file as no bookmarks, where a
    // missing one would count as a browser it could not read.
    if (IsWriteProtected(path) || !WriteFileAtomically(path, "")) {
        return Translated("An error occurred purging the existing bookmarks.html");
    }
    return "";
}

BrowserFlow::BrowserFlow(BrowserFlowHost& host, SettingsSession& session,
                         std::string settingsFilePath, std::string backupFolder,
                         const AppSettings& settings, BrowserList& browsers,
                         FirstImport firstImport)
    : host(host),
      session(session),
      settingsFilePath(std::move(settingsFilePath)),
      backupFolder(std::move(backupFolder)),
      settings(settings),
      browsers(browsers),
      firstImport(std::move(firstImport)) {}

void BrowserFlow::AddBrowsers() {
    for (bool first = true; AddBrowser(first); first = false) {
        if (!host.AskYesNo(Translated("Would you like to add another browser?"), "CORVONEST")) {
            return;
        }
    }
}

bool BrowserFlow::AddBrowser(bool first) {
    NewBrowser browser;
    if (!host.RunWizard(first, browsers, browser)) {
        return false;
    }
    Register(browser);
    return true;
}

bool BrowserFlow::Register(const NewBrowser& browser) {
    SettingsStore& store = session.OpenSettings(settingsFilePath);
    store.SetSection(kSection);
    BrowserEntry entry;
    entry.id = NewBrowserNumber(store.ReadInt("NextBrowserID", 1), browsers);
    entry.Name = browser.name;
    entry.Type = browser.type;
    entry.BookPath = browser.bookPath;
    entry.AppPath = browser.appPath;

    store.SetSection(SectionOf(entry.id));
    store.WriteString("Name", entry.Name);
    store.WriteString("AppPath", entry.AppPath);
    store.WriteString("BookPath", entry.BookPath);
    store.WriteInt("Type", BrowserTypeNumber(entry.Type));
    store.SetSection(kSection);
    std::string numbers = store.ReadRawString("Browsers", "");
    if (!numbers.empty() && numbers.back() != ';') {
        numbers += ';';  // a hand-written list would otherwise run into the new number
    }
    store.WriteString("Browsers", numbers + std::to_string(entry.id) + ";");
    store.WriteInt("NextBrowserID", entry.id + 1);
    const bool saved = session.CloseSettings();

    browsers.push_back(entry);
    host.BrowserAdded(entry);

    if (browser.discard) {
        const std::string problem = PurgeBrowserBookmarks(entry, backupFolder, settings.NumBackups);
        if (!problem.empty()) {
            host.ShowError(problem);
        }
    }
    if (entry.Type == BrowserType::Chromium && !PathExists(entry.BookPath)) {
        // A profile whose browser has not saved a bookmark yet: the first import would take the
        // missing file for one it cannot read.
        BookmarkNode empty;
        SaveChromiumFile(entry.BookPath, empty, PurgeRun(empty));
    }
    firstImportCompleted = firstImport();
    return saved;
}

bool BrowserFlow::RemoveSelectedBrowser(std::optional<size_t> selected) {
    if (!selected || *selected >= browsers.size()) {
        host.ShowError(Translated("No browser selected to delete."));
        return false;
    }
    const size_t index = *selected;
    const std::string question = FormatText(
        Translated("Remove synchronization of bookmarks in browser \"%s\"?"), browsers[index].Name);
    if (!host.AskYesNo(question, Translated("Corvonest"))) {
        return false;
    }
    SettingsStore& store = session.OpenSettings(settingsFilePath);
    store.DeleteSection(SectionOf(browsers[index].id));
    browsers.erase(browsers.begin() + static_cast<std::ptrdiff_t>(index));
    host.BrowserRemoved(index);

    std::string numbers;
    for (const BrowserEntry& entry : browsers) {
        numbers += std::to_string(entry.id) + ";";
    }
    store.SetSection(kSection);
    store.WriteString("Browsers", numbers);
    // The store stays open for the next writer, but the removal is on disk now.
    store.Flush();
    return true;
}
