// What runs killed in the middle of a write left behind, removed when the next run starts.
#include "sync/run_leftovers.h"

#include <chrono>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/browser_type.h"
#include "platform/file_system.h"

void RemoveRunLeftovers(const std::string& booksetPath, const std::string& backupFolder,
                        const std::vector<SyncSource>& sources) {
    const auto runStart = std::chrono::system_clock::now();
    // The profile folder with the folders the program keeps in it.
    RemoveStaleTemporaries(FolderOf(booksetPath), runStart, 1);
    // Copies are built in the source folders; what lies below a finished copy was complete.
    RemoveStaleTemporaries(backupFolder, runStart, 1);
    for (const SyncSource& source : sources) {
        if (IsNetscapeKind(source.kind) || source.kind == BrowserType::BooksetFile) {
            RemoveStaleTemporaries(FolderOf(source.path), runStart);
        } else if (source.kind == BrowserType::InternetExplorer) {
            // Shortcuts are written at every level the writer goes down to.
            RemoveStaleTemporaries(source.path, runStart, kMaxFolderDepth);
        }
    }
}
