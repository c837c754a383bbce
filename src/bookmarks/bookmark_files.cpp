// Loading any bookmark source into a tree, and saving a tree to any target, by source kind.
#include "bookmarks/bookmark_files.h"

#include <algorithm>

#include "bookmarks/bookmark_identity.h"
#include "bookmarks/bookmark_text.h"
#include "bookmarks/bookset_file.h"
#include "bookmarks/chromium_file.h"
#include "bookmarks/favorites_folder.h"
#include "bookmarks/netscape_file.h"
#include "bookmarks/places_database.h"
#include "platform/file_system.h"

// Kinds matching none of these and not of the Netscape family (None, for example) load nothing and
// give false.
bool LoadBookmarks(BrowserType kind, const std::string& path, BookmarkNode& root,
                   const BookmarkRun& run) {
    if (kind == BrowserType::InternetExplorer) {
        return ReadFavorites(path, root, run);
    }
    if (kind == BrowserType::BooksetFile) {
        return ReadBooksetFile(path, root);
    }
    if (kind == BrowserType::Chromium) {
        return ReadChromiumFile(path, root, run);
    }
    if (kind == BrowserType::FirefoxPlaces) {
        return ReadPlaces(path, root, run);
    }
    // The short-circuit keeps ReadNetscapeFile from being called for such kinds.
    return IsNetscapeKind(kind) && ReadNetscapeFile(path, root, run);
}

// A one-shot saver with nothing prepared: a Netscape target is formatted and written in the
// calling thread.
bool SaveBookmarks(BrowserType kind, const std::string& path, BookmarkNode* root,
                   const std::string& booksetName, const BookmarkRun& run) {
    return BookmarkSaver(root, run).Save(kind, path, booksetName);
}

namespace {

// The text of a Netscape bookmark file for the tree below `root`, in pieces: no block of its
// whole size is needed, nor copied as it grows.
std::vector<std::string> FormatNetscapePieces(const BookmarkNode& root) {
    std::vector<std::string> pieces;
    // Each finished piece is moved into the list as FormatNetscape produces it.
    FormattedText out([&pieces](std::string& piece) { pieces.push_back(std::move(piece)); });
    FormatNetscape(out, root);
    return pieces;
}

// Writes `pieces` into a replacement of `path`; null when that failed.
std::unique_ptr<FileReplacement> WriteReplacement(const std::string& path,
                                                  const std::vector<std::string>& pieces) {
    // Nothing is committed here: the caller commits, so a prepared file can be written ahead and
    // replace `path` only when it is saved.
    auto file = std::make_unique<FileReplacement>(path);
    for (const std::string& piece : pieces) {
        if (!file->Append(piece)) {
            return nullptr;
        }
    }
    return file->Flush() ? std::move(file) : nullptr;
}

}  // namespace

BookmarkSaver::BookmarkSaver(BookmarkNode* root, const BookmarkRun& run) : root(root), run(run) {}

// Setting stopping makes the background loop end after the file it is writing; prepared files that
// were never saved are not committed.
BookmarkSaver::~BookmarkSaver() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    if (background.joinable()) {
        background.join();
    }
}

// Queues `path` and starts the background thread once. A file prepared after that thread ran out
// of work stays Waiting and is written by SaveNetscape in the saving thread.
void BookmarkSaver::Prepare(BrowserType kind, const std::string& path) {
    if (root == nullptr || !IsNetscapeKind(kind)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    prepared.push_back(std::make_unique<PreparedFile>());
    prepared.back()->path = path;
    if (!background.joinable()) {
        background = std::thread([this] { WritePrepared(); });
    }
}

void BookmarkSaver::WritePrepared() {
    std::unique_lock<std::mutex> lock(mutex);
    // Takes the waiting files in the order they were prepared; the lock is released only while one
    // is formatted or written.
    while (!stopping) {
        auto waiting = std::find_if(prepared.begin(), prepared.end(), [](const auto& file) {
            return file->state == PreparedFile::State::Waiting;
        });
        if (waiting == prepared.end()) {
            break;
        }
        WritePreparedFile(**waiting, lock);
    }
}

// Formats at most once for all writers, outside the lock. A waiter loops because on waking the
// text may be Done, or released back to NotYet, and then it formats the text itself.
const std::vector<std::string>& BookmarkSaver::NetscapePieces(std::unique_lock<std::mutex>& lock) {
    // Another thread may format the text, or let go of it again before this one wakes up.
    while (netscapeFormatting != Formatting::Done) {
        if (netscapeFormatting == Formatting::Running) {
            changed.wait(lock);
            continue;
        }
        netscapeFormatting = Formatting::Running;
        lock.unlock();
        std::vector<std::string> pieces = FormatNetscapePieces(*root);
        lock.lock();
        netscapePieces = std::move(pieces);
        netscapeFormatting = Formatting::Done;
        changed.notify_all();
    }
    return netscapePieces;
}

void BookmarkSaver::WritePreparedFile(PreparedFile& file, std::unique_lock<std::mutex>& lock) {
    // Marked Writing before the lock is dropped, so neither the background loop nor SaveNetscape
    // takes the same file twice.
    file.state = PreparedFile::State::Writing;
    // The pieces stay while anything is being written.
    const std::vector<std::string>& pieces = NetscapePieces(lock);
    // The writer count keeps ReleasePiecesWhenDone from freeing the pieces while this unlocked
    // write still reads them.
    ++writers;
    lock.unlock();
    std::unique_ptr<FileReplacement> written = WriteReplacement(file.path, pieces);
    lock.lock();
    --writers;
    file.file = std::move(written);
    file.state = PreparedFile::State::Written;
    ReleasePiecesWhenDone();
    changed.notify_all();
}

void BookmarkSaver::ReleasePiecesWhenDone() {
    // Waiting and Writing files both count as pending.
    const bool pending = std::any_of(prepared.begin(), prepared.end(), [](const auto& file) {
        return file->state != PreparedFile::State::Written;
    });
    // Every prepared file has its text: it need not be held through the saves that follow.
    if (writers == 0 && !pending && netscapeFormatting == Formatting::Done) {
        // The swap returns the memory; NotYet makes any later save format the tree again.
        std::vector<std::string>().swap(netscapePieces);
        netscapeFormatting = Formatting::NotYet;
    }
}

bool BookmarkSaver::SaveNetscape(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    auto found = std::find_if(prepared.begin(), prepared.end(),
                              [&path](const auto& file) { return file->path == path; });
    // A path that was never prepared is formatted if needed, written and committed in this thread.
    if (found == prepared.end()) {
        const std::vector<std::string>& pieces = NetscapePieces(lock);
        ++writers;
        lock.unlock();
        std::unique_ptr<FileReplacement> file = WriteReplacement(path, pieces);
        lock.lock();
        --writers;
        return file && file->Commit();
    }
    PreparedFile& file = **found;
    if (file.state == PreparedFile::State::Waiting) {
        WritePreparedFile(file, lock);  // not taken in the background yet: written here
    }
    // A file the background thread is still writing is waited for here.
    changed.wait(lock, [&file] { return file.state == PreparedFile::State::Written; });
    std::unique_ptr<FileReplacement> written = std::move(file.file);
    prepared.erase(found);  // only this thread adds or removes entries
    lock.unlock();
    // The commit happens outside the lock, so the background thread goes on with other files
    // meanwhile.
    return written && written->Commit();
}

bool BookmarkSaver::Save(BrowserType kind, const std::string& path, const std::string& booksetName,
                         HeldIdentities* held) {
    // Cleared first, so a failed save leaves `held` empty.
    if (held != nullptr) {
        held->clear();
    }
    if (root == nullptr) {
        return false;
    }
    // Favorites are written and their identities gathered in one call, which fills `held` itself.
    if (kind == BrowserType::InternetExplorer) {
        return WriteFavorites(path, *root, run, held);
    }
    bool written = false;
    if (kind == BrowserType::BooksetFile) {
        written = SaveBookset(path, *root, booksetName);
    } else if (IsNetscapeKind(kind)) {
        written = SaveNetscape(path);
    } else if (kind == BrowserType::Chromium) {
        written = SaveChromiumFile(path, *root, run);
    } else if (kind == BrowserType::FirefoxPlaces) {
        written = WritePlaces(path, *root, run);
    }
    // A failed write reports no identities.
    if (!written || held == nullptr) {
        return written;
    }
    // These leave out what they cannot hold: its absence from them is no deletion.
    if (kind == BrowserType::Chromium) {
        CollectIdentities(*root, ChromiumGivesBack, *held);
    } else if (kind == BrowserType::FirefoxPlaces) {
        CollectIdentities(*root, PlacesGivesBack, *held);
    } else {
        // Every other kind holds the whole tree: its sorted identities are gathered once per saver
        // and copied for each later save.
        if (!treeIdentitiesCollected) {
            CollectIdentities(*root, treeIdentities);
            std::sort(treeIdentities.begin(), treeIdentities.end());
            treeIdentitiesCollected = true;
        }
        *held = treeIdentities;
    }
    return true;
}
