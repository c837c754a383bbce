// Loading any bookmark source into a tree, and saving a tree to any target, by source kind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bookmarks/browser_type.h"

class BookmarkNode;
class BookmarkRun;
class FileReplacement;

// Merges the source `path` of `kind` into `root`: a Favorites folder (InternetExplorer), a
// Bookset file (BooksetFile), a Netscape bookmark file (IsNetscapeKind), a Chromium Bookmarks
// file (Chromium) or Firefox's places database (FirefoxPlaces). False when the source cannot be
// read (also a Netscape bookmark file that is not empty but holds nothing the reader knows), for
// other kinds, or when the run was asked to stop during the read (what was merged stays).
bool LoadBookmarks(BrowserType kind, const std::string& path, BookmarkNode& root,
                   const BookmarkRun& run);

// Writes the tree below `root` to the target `path` of `kind`; `booksetName` is written into a
// Bookset file. Files are replaced atomically: on failure (false) the previous file is intact.
bool SaveBookmarks(BrowserType kind, const std::string& path, BookmarkNode* root,
                   const std::string& booksetName, const BookmarkRun& run);

// What a target holds of the tree after a save: the identities (ChildIdentity) of the nodes that
// reading it back gives, in no particular order.
using HeldIdentities = std::vector<uint64_t>;

// Saves one tree to several targets in a row, as SaveBookmarks does for each, formatting the
// text of a Netscape bookmark file once for all of them: every Netscape-family target gets the
// same bytes. Targets announced with Prepare() are formatted and written in the background while
// the caller goes on (with the Bookset, say), so that saving them only gives each its name. The
// tree must not change while the saver is used. One thread uses the saver.
class BookmarkSaver {
public:
    // `root` may be null (every save fails); it and `run` must outlive the saver.
    BookmarkSaver(BookmarkNode* root, const BookmarkRun& run);
    BookmarkSaver(const BookmarkSaver&) = delete;
    BookmarkSaver& operator=(const BookmarkSaver&) = delete;
    // Waits for the work in the background; what was prepared but not saved is thrown away and
    // its target left as it was.
    ~BookmarkSaver();

    // Announces that the target `path` of `kind` will be saved. A Netscape-family target is
    // written into a new file beside it, flushed to disk, in the background; until Save() gives
    // that file its name the target stays as it is. Other kinds are saved by Save() alone.
    void Prepare(BrowserType kind, const std::string& path);

    // With `held`, it is replaced by what the target holds afterwards: the whole tree after a
    // file was written, less what a Chromium file or a places database cannot hold
    // (ChromiumGivesBack, PlacesGivesBack); nothing after a file could not be written; exactly
    // what was written into a Favorites folder, also when some of it failed.
    bool Save(BrowserType kind, const std::string& path, const std::string& booksetName,
              HeldIdentities* held = nullptr);

private:
    // A prepared target: waiting to be written, being written, or written (`file` then holds
    // the new content, or null when writing it failed).
    struct PreparedFile {
        enum class State { Waiting, Writing, Written };
        std::string path;
        State state = State::Waiting;
        std::unique_ptr<FileReplacement> file;
    };

    bool SaveNetscape(const std::string& path);
    // The text of the Netscape files, formatted now unless it is or is being formatted.
    const std::vector<std::string>& NetscapePieces(std::unique_lock<std::mutex>& lock);
    // Writes the prepared targets not yet taken, in order; the background thread's work.
    void WritePrepared();
    // Writes the text into a new file for the waiting `file`, outside the lock, which it takes
    // back.
    void WritePreparedFile(PreparedFile& file, std::unique_lock<std::mutex>& lock);
    // Lets go of the text once every prepared file was written and no write reads it.
    void ReleasePiecesWhenDone();

    BookmarkNode* root;
    const BookmarkRun& run;
    HeldIdentities treeIdentities;
    bool treeIdentitiesCollected = false;

    // Shared with the background thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> netscapePieces;
    enum class Formatting { NotYet, Running, Done } netscapeFormatting = Formatting::NotYet;
    std::vector<std::unique_ptr<PreparedFile>> prepared;
    int writers = 0;  // writes reading `netscapePieces` outside the lock
    bool stopping = false;
    std::thread background;
};
