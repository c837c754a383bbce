// Firefox's places.sqlite: checks, a snapshot of its bookmarks, the reader and the writer.
#include "bookmarks/places_database.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"

namespace {

// PlacesDatabasePath appends this name when the given path is a folder, so callers may pass either
// a profile folder or the database file itself.
constexpr char kDatabaseName[] = "places.sqlite";
// The lock file lives beside the database; IsPlacesProfileLocked asks whether any process holds a
// record lock on it, and OpenDatabase refuses the database while one does.
constexpr char kLockFileName[] = ".parentlock";

// Schema versions whose tables were checked against databases that Firefox ESR 140 (80) and
// 153 (86) made; the tables the writer touches are the same in both.
constexpr std::array<int, 2> kKnownSchemas = {80, 86};

// The last schema whose rev_host keeps the port of the host.
constexpr int kSchemaWithPortInHost = 80;

// Each connection waits up to this many milliseconds for another connection's lock before a
// statement fails as busy. It is set both by OpenDatabase and on the source of BackUpPlaces.
constexpr int kBusyTimeoutMs = 5000;
// Firefox refuses longer addresses.
constexpr size_t kMaxUrlLength = 65536;
// Firefox hashes at most this much of an address, and looks for the scheme this far.
constexpr size_t kMaxHashedLength = 1500;
// PlacesUrlHash looks for a colon only in the first 50 bytes. An address whose first colon lies
// further on is hashed as if it had no scheme.
constexpr size_t kMaxSchemeLength = 50;
// Firefox refuses longer tags.
constexpr size_t kMaxTagLength = 100;

// Values of moz_bookmarks.type. The bump statements in UpdateKeywords and AddTags write the
// bookmark type as the literal "type = 1", so these two must agree.
constexpr int kTypeBookmark = 1;
constexpr int kTypeFolder = 2;
// Inserted rows get kSyncStatusNew. DeleteRows writes a deletion record only for rows whose status
// is kSyncStatusNormal.
constexpr int kSyncStatusNew = 1;
constexpr int kSyncStatusNormal = 2;

// Plan and PlacesGivesBack compare these names, ignoring case, with the names of top-level folders
// of the tree. ReadPlaces gives the same names to the folders it builds from the unfiled and
// mobile roots.
constexpr char kUnfiledFolderName[] = "Other Bookmarks";
constexpr char kMobileFolderName[] = "Mobile Bookmarks";
// Set as the whole mozillaTags of the folder that ReadPlaces builds from the unfiled root. The
// writer matches that folder by its name, not by this attribute.
constexpr char kUnfiledAttribute[] = "UNFILED_BOOKMARKS_FOLDER=\"true\"";
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Database dates are microseconds since the epoch. The clock is cut to whole milliseconds before
// scaling, so the last three digits are always zero: a clock at 1.7005 s gives 1700 ms, then
// 1700000 µs.
int64_t NowMicroseconds() {
    using namespace std::chrono;
    // Firefox's own dates have millisecond precision.
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms * 1000;
}

// Tree dates are 32-bit seconds. Zero or negative input gives 0, and values past INT32_MAX are
// clamped. For example, 1700000123456 µs becomes 1700000 s, with the fraction dropped.
int32_t SecondsFromMicroseconds(int64_t microseconds) {
    if (microseconds <= 0) {
        return 0;
    }
    return static_cast<int32_t>(
        std::min<int64_t>(microseconds / kMicrosecondsPerSecond, INT32_MAX));
}

// `first` selects the stricter rule for the first character: only a letter is allowed there. Later
// characters may also be digits, '+', '-' or '.'.
bool IsSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The scheme of `url` (before its first ":"), or npos when it has none that is valid.
size_t SchemeLength(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return std::string_view::npos;
    }
    for (size_t i = 0; i < colon; ++i) {
        if (!IsSchemeCharacter(url[i], i == 0)) {
            return std::string_view::npos;
        }
    }
    return colon;
}

// The authority of a "scheme://authority/..." address; false when the address has none.
bool AuthorityOf(std::string_view url, std::string_view& authority) {
    const size_t scheme = SchemeLength(url);
    if (scheme == std::string_view::npos || url.substr(scheme + 1, 2) != "//") {
        return false;
    }
    // The start is scheme + 3, past the colon and both slashes. The authority runs to the first
    // '/', '?' or '#', or to the end of the address.
    const std::string_view rest = url.substr(scheme + 3);
    authority = rest.substr(0, rest.find_first_of("/?#"));
    return true;
}

// The last '@' ends the user info, so "a@b@host:1" gives "host:1". An authority without '@' comes
// back whole, port included.
std::string_view WithoutUserInfo(std::string_view authority) {
    const size_t at = authority.rfind('@');
    return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

// ---------------------------------------------------------------------------------------------
// SQLite, thinly wrapped.

struct DatabaseCloser {
    // unique_ptr calls this only for a non-null handle. The Statement objects in each function are
    // declared after the handle, so they are finalized before it closes.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// One prepared statement, reusable; a statement that failed to prepare or to run stays failed.
class Statement {
public:
    // A statement that fails to prepare leaves `statement` null. Every later call then does
    // nothing and Failed() reports true, so callers check only the results of Step, Run and
    // Failed.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            statement = nullptr;
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // sqlite3_finalize on a null statement is a harmless no-op, so a failed prepare needs no
    // special case here.
    ~Statement() { sqlite3_finalize(statement); }

    // SQLite parameters count from 1. Each Bind returns the statement so calls can chain; a bind
    // error itself is not recorded.
    Statement& Bind(int index, int64_t value) {
        if (statement) {
            sqlite3_bind_int64(statement, index, value);
        }
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string_view may point into a temporary
    // that dies right after the call.
    Statement& Bind(int index, std::string_view text) {
        if (statement) {
            sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    // Binds NULL for an empty text: Firefox keeps untitled items without a title.
    Statement& BindTextOrNull(int index, std::string_view text) {
        // With the statement null, nothing is bound, but the chain still continues.
        if (text.empty()) {
            if (statement) {
                sqlite3_bind_null(statement, index);
            }
            return *this;
        }
        return Bind(index, text);
    }

    // True while there is a row; false at the end and on errors (see Failed()).
    bool Step() {
        if (!statement) {
            return false;
        }
        // `error` is never cleared, even by Reset, so one failed step keeps Failed() true for the
        // rest of the statement's life.
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            error = true;
        }
        return false;
    }
    // Runs a statement that returns no rows and makes it ready to run again.
    bool Run() {
        // Reset also clears the bindings. Every reuse must therefore bind all parameters again,
        // and any it leaves out run as NULL. AddTags relies on this when one insert serves both
        // folders and entries.
        Step();
        Reset();
        return !Failed();
    }
    void Reset() {
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
    // This also covers a statement that never prepared, so a missing table shows up as a failure
    // at the first Run or Step.
    bool Failed() const { return statement == nullptr || error; }

    int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }
    // A NULL column gives an empty string. Taking the length from sqlite3_column_bytes keeps
    // embedded NUL bytes.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
    }

private:
    sqlite3_stmt* statement = nullptr;
    bool error = false;
};

// The error text is not taken here; callers read sqlite3_errmsg on the same handle right after a
// failure.
bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------
// What the database holds, as far as bookmarks go.

struct Item {
    int64_t id = 0;
    int type = 0;
    int64_t parent = 0;
    int64_t position = 0;
    std::string title;
    int64_t dateAdded = 0;
    int64_t lastModified = 0;
    std::string guid;
    int syncStatus = 0;
    // placeId is 0 and url is empty when the LEFT JOIN found no moz_places row: folders,
    // separators, and bookmarks whose page is missing.
    int64_t placeId = 0;
    std::string url;
    // Filled by the second pass of LoadItems. The ORDER BY of its query puts children in position
    // order, with ties broken by id.
    std::vector<size_t> children;  // indices into Snapshot::items, in position order
};

struct Keyword {
    int64_t id = 0;
    std::string keyword;
    int64_t placeId = 0;
    std::string postData;
};

// Marks an absent index in a Snapshot root, a Slot, a Container or a PlacedLink. It equals
// SIZE_MAX, so it can never be a real index.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

struct Snapshot {
    int schemaVersion = 0;
    std::vector<Item> items;
    // Maps a database id to its index in `items`.
    std::unordered_map<int64_t, size_t> byId;
    // Each root stays kNone unless LoadItems finds a folder with that root's GUID. HasRoots later
    // refuses the database when a required root is missing or misplaced.
    size_t root = kNone, menu = kNone, toolbar = kNone, tags = kNone, unfiled = kNone,
           mobile = kNone;
    std::vector<Keyword> keywords;  // by id
    // The keyword shown for a page: its oldest.
    std::unordered_map<int64_t, size_t> keywordOfPlace;
    // A page's tags, sorted as Firefox lists them.
    std::unordered_map<int64_t, std::vector<std::string>> tagsOfPlace;

    // Callers use this to turn a kNone root into null instead of indexing past the vector.
    const Item* ItemAt(size_t index) const { return index == kNone ? nullptr : &items[index]; }
};

// The bookmark rows, each filed under its parent; the roots found by their GUIDs.
bool LoadItems(sqlite3* db, Snapshot& snapshot) {
    // The LEFT JOIN keeps bookmark rows whose page is missing; they arrive with a NULL page id.
    Statement rows(db,
                   "SELECT b.id, b.type, b.parent, b.position, b.title, b.dateAdded, "
                   "b.lastModified, b.guid, b.syncStatus, h.id, h.url FROM moz_bookmarks b "
                   "LEFT JOIN moz_places h ON h.id = b.fk ORDER BY b.parent, b.position, b.id");
    while (rows.Step()) {
        Item item;
        item.id = rows.Int(0);
        item.type = static_cast<int>(rows.Int(1));
        item.parent = rows.Int(2);
        item.position = rows.Int(3);
        item.title = rows.Text(4);
        item.dateAdded = rows.Int(5);
        item.lastModified = rows.Int(6);
        item.guid = rows.Text(7);
        item.syncStatus = static_cast<int>(rows.Int(8));
        item.placeId = rows.IsNull(9) ? 0 : rows.Int(9);
        item.url = rows.Text(10);
        snapshot.byId[item.id] = snapshot.items.size();
        snapshot.items.push_back(std::move(item));
    }
    if (rows.Failed()) {
        return false;
    }
    // Children are filed in a second pass because a parent row can sort after its children.
    for (size_t i = 0; i < snapshot.items.size(); ++i) {
        Item& item = snapshot.items[i];
        auto parent = snapshot.byId.find(item.parent);
        // A row naming itself as parent is not filed as its own child, so a walk over `children`
        // cannot loop on that row. Rows whose parent is not in the table, such as the root with
        // parent 0, are filed nowhere.
        if (parent != snapshot.byId.end() && parent->second != i) {
            snapshot.items[parent->second].children.push_back(i);
        }
        // A root needs both its GUID and the folder type. If several rows carry the same GUID, the
        // last one in the query's order wins.
        const std::pair<const char*, size_t*> roots[] = {
            {"root________", &snapshot.root},    {"menu________", &snapshot.menu},
            {"toolbar_____", &snapshot.toolbar}, {"tags________", &snapshot.tags},
            {"unfiled_____", &snapshot.unfiled}, {"mobile______", &snapshot.mobile},
        };
        for (const auto& [guid, slot] : roots) {
            if (item.guid == guid && item.type == kTypeFolder) {
                *slot = i;
            }
        }
    }
    return true;
}

bool LoadKeywords(sqlite3* db, Snapshot& snapshot) {
    // Read in id order so that emplace into keywordOfPlace keeps each page's lowest id.
    Statement keywords(db, "SELECT id, keyword, place_id, post_data FROM moz_keywords ORDER BY id");
    while (keywords.Step()) {
        Keyword keyword{keywords.Int(0), keywords.Text(1), keywords.Int(2), keywords.Text(3)};
        // emplace leaves an existing entry alone, so a page with several keywords keeps the first
        // one read.
        snapshot.keywordOfPlace.emplace(keyword.placeId, snapshot.keywords.size());
        snapshot.keywords.push_back(std::move(keyword));
    }
    return !keywords.Failed();
}

// A page's tags are the titles of the tag folders that hold a bookmark of it.
void CollectTags(Snapshot& snapshot) {
    // Without a tags root no page gets tags; HasRoots refuses such a database later anyway.
    const Item* tagsRoot = snapshot.ItemAt(snapshot.tags);
    if (tagsRoot == nullptr) {
        return;
    }
    for (size_t tagIndex : tagsRoot->children) {
        const Item& tag = snapshot.items[tagIndex];
        // Only folders with a title name a tag. Entries without a page are skipped below.
        if (tag.type != kTypeFolder || tag.title.empty()) {
            continue;
        }
        for (size_t entryIndex : tag.children) {
            const Item& entry = snapshot.items[entryIndex];
            if (entry.type == kTypeBookmark && entry.placeId != 0) {
                snapshot.tagsOfPlace[entry.placeId].push_back(tag.title);
            }
        }
    }
    // Sorting is by bytes, so "Zed" comes before "apple". unique then drops a tag reached through
    // two folders with the same title, keeping the page's list free of repeats.
    for (auto& [place, names] : snapshot.tagsOfPlace) {
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
}

bool LoadSnapshot(sqlite3* db, Snapshot& snapshot) {
    // The items must be loaded first: CollectTags walks the tags root and the children that
    // LoadItems files.
    if (!LoadItems(db, snapshot) || !LoadKeywords(db, snapshot)) {
        return false;
    }
    CollectTags(snapshot);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening and the checks that protect the database.

class Reporter {
public:
    // Both members are references. The run and the path string must outlive the Reporter; each
    // caller builds it from a local `file` that lives for the whole call.
    Reporter(const BookmarkRun& run, const std::string& path) : run(run), path(path) {}
    // Every problem becomes one line: "- ", the database path, a space, then the reason.
    void operator()(const std::string& why) const { run.ReportProblem("- " + path + " " + why); }

private:
    const BookmarkRun& run;
    const std::string& path;
};

// Opens the database for reading or writing after the checks that need no transaction; null,
// with the reason reported, when it must be left alone.
DatabaseHandle OpenDatabase(const std::string& file, bool forWriting, const Reporter& report) {
    // The checks go from cheapest to dearest. The profile lock is checked before any connection is
    // made, so a database Firefox holds is never opened.
    if (!IsFile(file)) {
        report("does not exist.");
        return nullptr;
    }
    if (IsPlacesProfileLocked(file)) {
        report("is in use: Firefox is running with this profile.");
        return nullptr;
    }
    sqlite3* raw = nullptr;
    // No SQLITE_OPEN_CREATE flag is given, so a file that vanished after IsFile is reported as
    // unopenable rather than created empty.
    const int flags = forWriting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails. Wrapping it first ensures that
    // handle is closed on the early return below.
    DatabaseHandle db(raw);
    if (opened != SQLITE_OK) {
        report("cannot be opened (" + std::string(raw ? sqlite3_errmsg(raw) : "no memory") + ").");
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Trigger definitions and views in the file must not run code the program did not write.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

// The checks inside the transaction: a database at all, a known schema, undamaged, with its
// roots, and with addresses hashed the way this program hashes them.
bool CheckDatabase(sqlite3* db, const Reporter& report, int& schema) {
    Statement version(db, "PRAGMA user_version");
    if (!version.Step()) {
        report("is not a database Corvonest can read (" + std::string(sqlite3_errmsg(db)) + ").");
        return false;
    }
    schema = static_cast<int>(version.Int(0));
    if (!places_database_internal::IsKnownPlacesSchema(schema)) {
        report("has the schema version " + std::to_string(schema) +
               ", which this Corvonest does not know; it was left alone.");
        return false;
    }
    // quick_check(1) stops at the first problem. It returns the single row "ok" only when it finds
    // none.
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check.Step() || check.Text(0) != "ok") {
        report("is damaged; it was left alone.");
        return false;
    }
    // Every stored address is hashed again. EnsurePlace looks pages up by hash and address
    // together, so a hash this code computes differently would miss the existing row and add a
    // second page with the same address.
    Statement hashes(db, "SELECT url, url_hash FROM moz_places WHERE url IS NOT NULL");
    while (hashes.Step()) {
        if (places_database_internal::PlacesUrlHash(hashes.Text(0)) != hashes.Int(1)) {
            report("holds address hashes Corvonest does not reproduce; it was left alone.");
            return false;
        }
    }
    if (hashes.Failed()) {
        report("could not be read (" + std::string(sqlite3_errmsg(db)) + ").");
        return false;
    }
    return true;
}

// The roots must hang where Firefox puts them: then everything below them is a tree.
bool HasRoots(Snapshot& snapshot, const Reporter& report) {
    // The mobile root is optional: when it is missing or misplaced it is dropped, and the reader
    // and writer simply leave it out. The other four roots are required.
    const Item* root = snapshot.ItemAt(snapshot.root);
    auto inPlace = [&](size_t index) {
        return index != kNone && root != nullptr && snapshot.items[index].parent == root->id;
    };
    if (!inPlace(snapshot.mobile)) {
        snapshot.mobile = kNone;
    }
    // The root itself must have no parent (parent 0). The menu, toolbar, tags and unfiled folders
    // must each hang directly under it.
    if (root == nullptr || root->parent != 0 || !inPlace(snapshot.menu) ||
        !inPlace(snapshot.toolbar) || !inPlace(snapshot.tags) || !inPlace(snapshot.unfiled)) {
        report("lacks Firefox's bookmark roots; it was left alone.");
        return false;
    }
    return true;
}

// Checks the database and reads what it holds, within the caller's transaction. False, reported,
// when it is not one Corvonest can read or lacks a root folder.
bool ReadSnapshot(sqlite3* db, const Reporter& report, Snapshot& snapshot) {
    // CheckDatabase fills snapshot.schemaVersion, which the writer later passes to
    // PlacesReversedHost.
    if (!CheckDatabase(db, report, snapshot.schemaVersion)) {
        return false;
    }
    if (!LoadSnapshot(db, snapshot)) {
        report("could not be read (" + std::string(sqlite3_errmsg(db)) + ").");
        return false;
    }
    return HasRoots(snapshot, report);
}

// ---------------------------------------------------------------------------------------------
// mozillaTags items.

void AppendItem(std::string& tags, std::string_view name, std::string_view value) {
    // Builds NAME="value" items separated by single spaces, escaping each value. For example,
    // AppendItem on "" with TAGS and "a,b" gives TAGS="a,b"; a second item adds a space first.
    if (!tags.empty()) {
        tags += ' ';
    }
    tags += name;
    tags += "=\"";
    AppendEscapedText(tags, value);
    tags += '"';
}

// The decoded value of the item `name` (upper case) in `mozillaTags`; false when it is absent.
bool FindItem(std::string_view tags, std::string_view name, std::string& value) {
    // Walks the items one at a time. For the input POST_DATA="q=%s" TAGS="x" with name "tags", it
    // skips past the first item's closing quote and then returns "x".
    size_t at = 0;
    while (at < tags.size()) {
        while (at < tags.size() && tags[at] == ' ') {
            ++at;
        }
        // A name ends at the first '=' or space. A trailing name with neither after it ends the
        // search below.
        const size_t nameEnd = tags.find_first_of("= ", at);
        const std::string_view itemName = tags.substr(
            at, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - at);
        if (nameEnd == std::string_view::npos) {
            return false;
        }
        // A bare word without a value is skipped.
        if (tags[nameEnd] == ' ') {
            at = nameEnd + 1;
            continue;
        }
        // name="value": values run to the next double quote.
        const size_t open = nameEnd + 1;
        // A name followed by '=' but no double quote has no value. The scan resumes just after the
        // '='.
        if (open >= tags.size() || tags[open] != '"') {
            at = open;
            continue;
        }
        // An unclosed value runs to the end of the text, and it can still match.
        const size_t close = tags.find('"', open + 1);
        const std::string_view raw = tags.substr(
            open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        // The name is compared ignoring case. The value is decoded as a title is, so a stored
        // "&#39;" comes back as an apostrophe.
        if (EqualsIgnoringCase(itemName, name)) {
            value = places_database_internal::PlacesTitleFromName(raw);
            return true;
        }
        if (close == std::string_view::npos) {
            return false;
        }
        at = close + 1;
    }
    return false;
}

// Splits on commas and trims each piece. Empty pieces and tags over 100 characters are dropped, so
// " a, ,b," gives ["a", "b"] and an empty text gives none.
std::vector<std::string> SplitTags(std::string_view text) {
    std::vector<std::string> tags;
    size_t start = 0;
    // Using `<=` lets a text ending in a comma yield one last empty piece, which the emptiness
    // check then drops.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view tag = Trim(text.substr(start, end - start));
        if (!tag.empty() && tag.size() <= kMaxTagLength) {
            tags.emplace_back(tag);
        }
        start = end + 1;
    }
    return tags;
}

// ---------------------------------------------------------------------------------------------
// Reading.

class TreeBuilder {
public:
    // Used only by ReadPlaces, after the snapshot has been read and its transaction ended.
    TreeBuilder(const Snapshot& snapshot, const BookmarkRun& run) : snapshot(snapshot), run(run) {}

    // Merges the children of `container` into `parent`, whose children lie at `depth`.
    bool MergeChildren(const Item& container, BookmarkNode& parent, int depth) {
        // The stop request is polled before each row. Anything already merged stays in the tree
        // when the run stops.
        for (size_t index : container.children) {
            if (run.StopRequested()) {
                return false;
            }
            const Item& item = snapshot.items[index];
            BookmarkNode node;
            // A bookmark row without a page is not shown, and neither are separators or other
            // types. SettleUnmatched relies on this same rule to keep such rows in place when
            // writing.
            if (item.type == kTypeBookmark && !item.url.empty()) {
                FillLink(item, node);
                MergeChild(parent, node);
            } else if (item.type == kTypeFolder) {
                node.SetKind(NodeKind::NewFolder);
                FillCommon(item, node);
                BookmarkNode* folder = MergeChild(parent, node);
                // Depth counts from 0 for the root's children. A folder at kMaxFolderDepth is
                // merged but its rows are not read, so deeper content is absent from the tree.
                if (depth < kMaxFolderDepth && !MergeChildren(item, *folder, depth + 1)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Merges a root as a top-level folder `node` (when it has children).
    bool MergeRootFolder(size_t root, BookmarkNode& node, BookmarkNode& treeRoot) {
        // The caller has already set the node's kind, name and attributes; only the dates come
        // from the row here.
        const Item* item = snapshot.ItemAt(root);
        if (item == nullptr || !HasContent(*item)) {
            return true;
        }
        node.addDate = SecondsFromMicroseconds(item->dateAdded);
        node.lastModified = SecondsFromMicroseconds(item->lastModified);
        node.notesIncomplete = true;
        BookmarkNode* folder = MergeChild(treeRoot, node);
        // Children of the toolbar, unfiled and mobile roots lie one level down, so they start at
        // depth 1. The menu's children start at 0 because they merge straight into the tree's
        // root.
        return MergeChildren(*item, *folder, 1);
    }

private:
    // Firefox's export leaves out an empty root.
    static bool HasContent(const Item& root) { return !root.children.empty(); }

    void FillCommon(const Item& item, BookmarkNode& node) const {
        // Titles go through PlacesNameFromTitle, so markup characters in them are held as entities
        // in the tree. PlacesTitleFromName reverses this on writing.
        node.SetName(places_database_internal::PlacesNameFromTitle(item.title));
        node.addDate = SecondsFromMicroseconds(item.dateAdded);
        node.lastModified = SecondsFromMicroseconds(item.lastModified);
        node.notesIncomplete = true;
    }

    void FillLink(const Item& item, BookmarkNode& node) const {
        node.SetKind(NodeKind::NewLink);
        FillCommon(item, node);
        node.SetUrl(item.url);
        // A keyword becomes the shortcut, escaped the same way as names. Its post data goes into
        // mozillaTags as a POST_DATA item, ahead of any TAGS item.
        auto keyword = snapshot.keywordOfPlace.find(item.placeId);
        if (keyword != snapshot.keywordOfPlace.end()) {
            const Keyword& found = snapshot.keywords[keyword->second];
            node.shortcutUrl = EscapeText(found.keyword);
            if (!found.postData.empty()) {
                AppendItem(node.mozillaTags, "POST_DATA", found.postData);
            }
        }
        auto tags = snapshot.tagsOfPlace.find(item.placeId);
        if (tags != snapshot.tagsOfPlace.end()) {
            std::string joined;
            for (const std::string& tag : tags->second) {
                // Tags are joined with bare commas: ["a", "b"] becomes "a,b". SplitTags takes that
                // back apart on writing.
                joined += joined.empty() ? "" : ",";
                joined += tag;
            }
            AppendItem(node.mozillaTags, "TAGS", joined);
        }
    }

    const Snapshot& snapshot;
    const BookmarkRun& run;
};

// ---------------------------------------------------------------------------------------------
// Writing.

// One child in the final order of a container: an existing row or a node to insert.
struct Slot {
    // In every slot made by MatchChildren exactly one of the two fields is set. PairMovedLinks
    // later swaps a fresh slot for a row.
    size_t row = kNone;    // into Snapshot::items
    size_t fresh = kNone;  // into PlacesWriter::fresh
};

// A parent whose children the writer lays out: an existing folder or root, or a new folder.
struct Container {
    // row is set for an existing folder or root, and fresh for a folder this write inserts.
    size_t row = kNone;
    size_t fresh = kNone;
    std::vector<Slot> slots;       // the tree's children, in the tree's order
    std::vector<size_t> keptRows;  // rows left in place (separators, unknown types, twins)
    // Filled by LayOut: the slots, with every kept row placed after the sibling it followed
    // before. Positions in the database are indices into this list.
    std::vector<Slot> finalOrder;  // slots with the kept rows among them
};

struct FreshItem {
    const BookmarkNode* node = nullptr;
    // `container` and `slot` locate the item in `containers`. InsertFresh replaces `slot` with the
    // final position before inserting. id and placeId are known only once InsertFresh has run.
    size_t container = 0;
    size_t slot = 0;
    int64_t id = 0;
    int64_t placeId = 0;
};

// A tree link with the page it ends up on, in tree order.
struct PlacedLink {
    // A link that matched a row has `row` set; one still to be inserted has `fresh` set. Recorded
    // in tree order, which KeywordWishes and AddTags depend on.
    const BookmarkNode* node = nullptr;
    size_t row = kNone;
    size_t fresh = kNone;
};

std::string LinkKey(std::string_view url) {
    return LowerAscii(url);
}
std::string FolderKey(std::string_view title) {
    // Folders match by lowercased decoded title. Two folders of one parent whose titles differ
    // only in case take the same key.
    return LowerAscii(title);
}

// The keyword a page should show, as the tree's links to it decide it.
struct KeywordWish {
    int64_t place = 0;
    std::string keyword;  // empty: the page shows no keyword
    std::string postData;
    bool decided = true;  // false: another page took the keyword; this one keeps what it has
};

// The keyword table as a write changes it, by id, and the statements that change it.
class KeywordTable {
public:
    // Failed stops UpdateKeywords, and with it the whole write.
    enum class Outcome { Unchanged, Changed, Failed };

    // Pages that lose a keyword on the way are added to `touchedPlaces`.
    KeywordTable(sqlite3* db, const std::vector<Keyword>& keywords,
                 std::set<int64_t>& touchedPlaces)
        : db(db), touchedPlaces(touchedPlaces) {
        // A std::map keyed by id, so ShownFor finds a page's lowest id, just as keywordOfPlace
        // does when reading.
        for (const Keyword& keyword : keywords) {
            table.emplace(keyword.id, keyword);
        }
    }

    // Makes the wished page show the wished keyword, or none.
    Outcome Show(const KeywordWish& wish) {
        // Three cases. An empty wish erases the page's keyword. The same keyword with other post
        // data is updated in place. Anything else goes through Give.
        Keyword* shown = ShownFor(wish.place);
        if (wish.keyword.empty()) {
            return shown == nullptr ? Outcome::Unchanged : ChangedIf(Erase(shown->id));
        }
        if (shown != nullptr && shown->keyword == wish.keyword) {
            if (shown->postData == wish.postData) {
                return Outcome::Unchanged;
            }
            shown->postData = wish.postData;
            return ChangedIf(Update(*shown));
        }
        return ChangedIf(Give(wish, shown));
    }

private:
    static Outcome ChangedIf(bool written) { return written ? Outcome::Changed : Outcome::Failed; }

    // A linear scan over every keyword, once per wish.
    Keyword* ShownFor(int64_t place) {
        for (auto& [id, keyword] : table) {
            if (keyword.placeId == place) {
                return &keyword;
            }
        }
        return nullptr;
    }

    bool Erase(int64_t id) {
        // The page is recorded before the entry is erased, because the entry is needed to find it.
        // Callers pass only ids present in the table.
        touchedPlaces.insert(table[id].placeId);
        table.erase(id);
        return remove.Bind(1, id).Run();
    }

    bool Update(const Keyword& keyword) {
        // All four parameters are bound on every call because Run clears the bindings.
        update.Bind(1, keyword.keyword)
            .Bind(2, keyword.placeId)
            .BindTextOrNull(3, keyword.postData);
        return update.Bind(4, keyword.id).Run();
    }

    // The keyword leaves any other page, and nothing else of this page may hold the same post
    // data (one keyword per page and post data); then the page's keyword row takes it, or a new
    // one when it has none.
    bool Give(const KeywordWish& wish, Keyword* shown) {
        // For example, page 5 wants "w" and shows "x" as id 2, while id 1 holds "w" for page 7. Id
        // 1 is erased, page 7 is marked touched, and id 2 is updated to "w".
        std::vector<int64_t> clash;
        for (const auto& [id, keyword] : table) {
            // Empty post data never clashes, so a page may keep several keywords without post
            // data.
            const bool samePostData = keyword.placeId == wish.place &&
                                      keyword.postData == wish.postData && !wish.postData.empty();
            if ((keyword.keyword == wish.keyword || samePostData) &&
                (shown == nullptr || id != shown->id)) {
                clash.push_back(id);
            }
        }
        for (int64_t id : clash) {
            if (!Erase(id)) {
                return false;
            }
        }
        if (shown != nullptr) {
            shown->keyword = wish.keyword;
            shown->postData = wish.postData;
            return Update(*shown);
        }
        insert.Bind(1, wish.keyword).Bind(2, wish.place).BindTextOrNull(3, wish.postData);
        if (!insert.Run()) {
            return false;
        }
        // The new row's id is kept so that later wishes see this keyword and can clash with it.
        const int64_t id = sqlite3_last_insert_rowid(db);
        table.emplace(id, Keyword{id, wish.keyword, wish.place, wish.postData});
        return true;
    }

    // `db` is declared before the Statement members, so it is set when their initializers run.
    sqlite3* db;
    std::set<int64_t>& touchedPlaces;
    std::map<int64_t, Keyword> table;
    Statement remove{db, "DELETE FROM moz_keywords WHERE id = ?1"};
    Statement update{db,
                     "UPDATE moz_keywords SET keyword = ?1, place_id = ?2, post_data = ?3 "
                     "WHERE id = ?4"};
    Statement insert{db,
                     "INSERT INTO moz_keywords (keyword, place_id, post_data) VALUES (?1, ?2, ?3)"};
};

// Plan lays out the whole change from the snapshot and the tree without writing. Apply then writes
// it inside the caller's transaction. Plan must run once, before Apply.
class PlacesWriter {
public:
    // `used` starts with one false entry per snapshot row.
    PlacesWriter(sqlite3* db, const Snapshot& snapshot)
        : db(db), snapshot(snapshot), used(snapshot.items.size(), false) {}

    void Plan(const BookmarkNode& root);
    bool Apply();

private:
    // The children of the tree's `parent` that go into a container at this level.
    static std::vector<const BookmarkNode*> StorableChildren(const BookmarkNode* parent,
                                                             bool topLevel);
    size_t AddContainer(size_t row, size_t fresh);
    // Lays out container `index`: matches the tree's children against the rows of `pool` (the
    // container's own children first), then descends into folders.
    void PlanContainer(size_t index, const std::vector<size_t>& pool,
                       const std::vector<const BookmarkNode*>& children, int depth);
    // A container's children as matched against its pool.
    struct MatchedChildren {
        std::vector<std::pair<size_t, const BookmarkNode*>> folders;  // slot, node
        std::set<std::string> linkKeys;    // of the links that found a row
        std::set<std::string> folderKeys;  // of the folders that found a row
    };
    // Gives each child a slot in container `index`: a row of the pool it matches, or a fresh
    // item.
    MatchedChildren MatchChildren(size_t index, const std::vector<size_t>& pool,
                                  const std::vector<const BookmarkNode*>& children);
    // Keeps, gives away or deletes the rows of the pool no child took. The result holds the rows
    // that further folders of a matched folder's name leave to it, by folder key.
    std::unordered_map<std::string, std::vector<size_t>> SettleUnmatched(
        size_t index, const std::vector<size_t>& pool, const MatchedChildren& matched);
    void PairMovedLinks();
    void CollectDeletions();
    void LayOut(Container& container);

    int64_t ContainerId(const Container& container) const;
    bool EnsurePlace(const std::string& url, int64_t& placeId);
    bool InsertFresh();
    bool MoveAndRetitle();
    bool DeleteRows();
    // The keyword each page should show: the first one among the tree's links to it. A keyword
    // that two pages want goes to the first; the other keeps what it has. In the order of the
    // pages' first links.
    std::vector<KeywordWish> KeywordWishes() const;
    bool UpdateKeywords();
    bool AddTags();
    bool FinishBookkeeping();

    // The page of a link, 0 when it has none.
    int64_t PlaceOf(const PlacedLink& link) const {
        return link.row != kNone ? snapshot.items[link.row].placeId : fresh[link.fresh].placeId;
    }
    void NoteTitle(size_t row, const BookmarkNode& node) {
        // A title change is recorded only when the decoded name differs from the stored title. The
        // tree's modification date, in microseconds, goes with it.
        std::string title = places_database_internal::PlacesTitleFromName(node.Name());
        if (snapshot.items[row].title != title) {
            titles.emplace_back(row, std::move(title),
                                int64_t{node.lastModified} * kMicrosecondsPerSecond);
        }
    }
    // Firefox counts every change for sync. Dates are the tree's: a database copy dated "now"
    // would win the next merge over richer copies of the same bookmark.
    void Bump(int64_t id) { ++counterBumps[id]; }
    void Touch(int64_t id, int64_t lastModified) {
        Bump(id);
        int64_t& date = lastModifiedUpdates[id];
        // The row's lastModified only ever moves forward: the latest of its noted dates wins.
        date = std::max(date, lastModified);
    }

    sqlite3* db;
    const Snapshot& snapshot;
    // One timestamp serves the whole write: new rows without a date, tag rows and deletion records
    // all share it.
    const int64_t now = NowMicroseconds();

    std::vector<bool> used;  // per row: kept in the tree's layout (matched, paired or moved)
    std::vector<Container> containers;
    std::vector<FreshItem> fresh;
    std::vector<PlacedLink> links;
    // Rows whose title changes: row, title, the tree's modification date.
    std::vector<std::tuple<size_t, std::string, int64_t>> titles;
    // deleteRoots holds the tops of the subtrees to remove. CollectDeletions expands them into
    // `deletions`, leaving out rows that PairMovedLinks kept.
    std::vector<size_t> deleteRoots;
    std::vector<size_t> deletions;

    std::map<int64_t, int> counterBumps;
    std::map<int64_t, int64_t> lastModifiedUpdates;
    std::set<int64_t> touchedPlaces;
    // Caches the page id for each exact address during one write, so repeated links run a single
    // lookup.
    std::unordered_map<std::string, int64_t> placeOfUrl;
};

std::vector<const BookmarkNode*> PlacesWriter::StorableChildren(const BookmarkNode* parent,
                                                                bool topLevel) {
    std::vector<const BookmarkNode*> children;
    // A tree without a toolbar, unfiled or mobile folder yields no children. That root's shown
    // rows are then deleted by SettleUnmatched.
    if (parent == nullptr) {
        return children;
    }
    for (const BookmarkNode* child = parent->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        // PlacesCanHold filters out nodes the database cannot store; a toolbar folder passes only
        // at the top level.
        if (PlacesCanHold(*child, topLevel)) {
            children.push_back(child);
        }
    }
    return children;
}

size_t PlacesWriter::AddContainer(size_t row, size_t freshIndex) {
    Container container;
    container.row = row;
    container.fresh = freshIndex;
    // Containers are referred to by index because this vector grows during planning, which would
    // leave references and pointers dangling.
    containers.push_back(std::move(container));
    return containers.size() - 1;
}

void PlacesWriter::Plan(const BookmarkNode& root) {
    const BookmarkNode* toolbar = nullptr;
    const BookmarkNode* unfiled = nullptr;
    const BookmarkNode* mobile = nullptr;
    std::vector<const BookmarkNode*> menu;
    // Only the first toolbar folder and the first folders named for the unfiled and mobile roots
    // are claimed. Repeats and every other child go to the menu. The mobile name is claimed only
    // when the database has a mobile root.
    for (const BookmarkNode* child : StorableChildren(&root, true)) {
        if (IsToolbarFolder(child->Kind()) && toolbar == nullptr) {
            toolbar = child;
        } else if (IsFolder(child->Kind()) && unfiled == nullptr &&
                   EqualsIgnoringCase(child->Name(), kUnfiledFolderName)) {
            unfiled = child;
        } else if (IsFolder(child->Kind()) && mobile == nullptr && snapshot.mobile != kNone &&
                   EqualsIgnoringCase(child->Name(), kMobileFolderName)) {
            mobile = child;
        } else {
            menu.push_back(child);
        }
    }
    const std::pair<size_t, std::vector<const BookmarkNode*>> roots[] = {
        {snapshot.menu, menu},
        {snapshot.toolbar, StorableChildren(toolbar, false)},
        {snapshot.unfiled, StorableChildren(unfiled, false)},
        {snapshot.mobile, StorableChildren(mobile, false)},
    };
    for (const auto& [row, children] : roots) {
        if (row != kNone) {
            // Root rows are marked used so no container can match them and no step can delete
            // them.
            used[row] = true;
            // The menu's children start at depth 0 and the others at 1, the same depths ReadPlaces
            // gives them.
            PlanContainer(AddContainer(row, kNone), snapshot.items[row].children, children,
                          row == snapshot.menu ? 0 : 1);
        }
    }
    // These three steps go in this order. Pairing needs every deleteRoot and every link. Deletions
    // must exclude the rows pairing keeps. LayOut needs each slot's final row.
    PairMovedLinks();
    CollectDeletions();
    for (Container& container : containers) {
        LayOut(container);
    }
}

void PlacesWriter::PlanContainer(size_t index, const std::vector<size_t>& pool,
                                 const std::vector<const BookmarkNode*>& children, int depth) {
    // All of one container's children are matched before any folder is descended into. Fresh items
    // therefore land in tree order, with each new folder before its children.
    const MatchedChildren matched = MatchChildren(index, pool, children);
    const std::unordered_map<std::string, std::vector<size_t>> extraPools =
        SettleUnmatched(index, pool, matched);
    // Folders at kMaxFolderDepth are matched, but no container is added for them. An existing one
    // keeps its content untouched, and a new one is inserted empty.
    if (depth >= kMaxFolderDepth) {
        return;
    }
    for (const auto& [slotIndex, node] : matched.folders) {
        // The slot is copied because AddContainer below may reallocate `containers`.
        const Slot slot = containers[index].slots[slotIndex];
        std::vector<size_t> childPool;
        // A new folder gets an empty pool, so all its children start fresh. PairMovedLinks may
        // still give links among them existing rows.
        if (slot.row != kNone) {
            childPool = snapshot.items[slot.row].children;
            auto extra = extraPools.find(
                FolderKey(places_database_internal::PlacesTitleFromName(node->Name())));
            // Rows from deleted twins of this folder's name are appended after its own children.
            // take() therefore prefers the folder's own rows.
            if (extra != extraPools.end()) {
                childPool.insert(childPool.end(), extra->second.begin(), extra->second.end());
            }
        }
        PlanContainer(AddContainer(slot.row, slot.fresh), childPool, StorableChildren(node, false),
                      depth + 1);
    }
}

PlacesWriter::MatchedChildren PlacesWriter::MatchChildren(
    size_t index, const std::vector<size_t>& pool,
    const std::vector<const BookmarkNode*>& children) {
    // Rows of the pool by what makes them the same bookmark, in pool order.
    std::unordered_map<std::string, std::vector<size_t>> linksByKey, foldersByKey;
    // Every row goes under its key in pool order, so equal keys are taken first to last.
    for (size_t row : pool) {
        const Item& item = snapshot.items[row];
        if (item.type == kTypeBookmark && !item.url.empty()) {
            linksByKey[LinkKey(item.url)].push_back(row);
        } else if (item.type == kTypeFolder) {
            foldersByKey[FolderKey(item.title)].push_back(row);
        }
    }
    // Returns the first row under the key that no container has taken yet and marks it used. kNone
    // means the child gets a fresh item.
    auto take = [this](std::vector<size_t>* rows) {
        if (rows != nullptr) {
            for (size_t row : *rows) {
                if (!used[row]) {
                    used[row] = true;
                    return row;
                }
            }
        }
        return kNone;
    };
    auto find = [](auto& map, const std::string& key) {
        auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    };

    MatchedChildren matched;
    for (const BookmarkNode* child : children) {
        const bool folder = IsFolderKind(child->Kind());
        const std::string title = places_database_internal::PlacesTitleFromName(child->Name());
        // Example: tree children A and B both link to x, and the pool has rows r1, r2 and r3 for
        // x. A takes r1 and B takes r2. r3 is left for SettleUnmatched, which keeps it when it
        // belongs to this container.
        const std::string key = folder ? FolderKey(title) : LinkKey(child->Url());
        const size_t row = folder ? take(find(foldersByKey, key)) : take(find(linksByKey, key));
        Slot slot;
        if (row != kNone) {
            slot.row = row;
            NoteTitle(row, *child);
            (folder ? matched.folderKeys : matched.linkKeys).insert(key);
        } else {
            slot.fresh = fresh.size();
            // The item records its container and its slot index for now. InsertFresh later
            // overwrites the slot index with the final position.
            fresh.push_back(FreshItem{child, index, containers[index].slots.size()});
        }
        if (!folder) {
            // Every link is recorded, matched or not, so keywords and tags cover all the tree's
            // links.
            links.push_back(PlacedLink{child, slot.row, slot.fresh});
        } else {
            matched.folders.emplace_back(containers[index].slots.size(), child);
        }
        containers[index].slots.push_back(slot);
    }
    return matched;
}

std::unordered_map<std::string, std::vector<size_t>> PlacesWriter::SettleUnmatched(
    size_t index, const std::vector<size_t>& pool, const MatchedChildren& matched) {
    // What is left of the pool: twins of matched links stay where they are, further folders of
    // a matched name give their content to it, and the rest goes.
    const size_t ownRow = containers[index].row;
    std::unordered_map<std::string, std::vector<size_t>> extraPools;
    for (size_t row : pool) {
        if (used[row]) {
            continue;
        }
        const Item& item = snapshot.items[row];
        // Pool rows from another folder's children, added through an extra pool, are never own.
        // Unless taken, they are deleted or moved, never kept here.
        const bool own = ownRow != kNone && item.parent == snapshot.items[ownRow].id;
        // What the reader does not show (separators, links without a page) stays in place.
        const bool shown =
            (item.type == kTypeBookmark && !item.url.empty()) || item.type == kTypeFolder;
        // A further folder with a matched folder's title is deleted. Its children join the pool of
        // the matched folder and compete there.
        if (item.type == kTypeFolder && matched.folderKeys.count(FolderKey(item.title)) > 0) {
            std::vector<size_t>& extra = extraPools[FolderKey(item.title)];
            extra.insert(extra.end(), item.children.begin(), item.children.end());
            deleteRoots.push_back(row);
        } else if (item.type == kTypeBookmark && own && shown &&
                   matched.linkKeys.count(LinkKey(item.url)) > 0) {
            used[row] = true;
            containers[index].keptRows.push_back(row);
        } else if (shown || !own) {
            deleteRoots.push_back(row);
        } else {
            used[row] = true;
            containers[index].keptRows.push_back(row);
        }
    }
    return extraPools;
}

void PlacesWriter::PairMovedLinks() {
    // Links about to go, by address: a new link with the same address is the same bookmark
    // moved elsewhere, and keeps its row.
    std::unordered_map<std::string, std::vector<size_t>> leaving;
    // The list is reversed so that popping from the back visits rows in their original order,
    // parents before children.
    std::vector<size_t> walk(deleteRoots.rbegin(), deleteRoots.rend());
    while (!walk.empty()) {
        const size_t row = walk.back();
        walk.pop_back();
        // A used row's subtree is not walked, so rows under kept rows are never offered for
        // pairing.
        if (used[row]) {
            continue;
        }
        const Item& item = snapshot.items[row];
        if (item.type == kTypeBookmark && !item.url.empty()) {
            leaving[LinkKey(item.url)].push_back(row);
        }
        for (auto child = item.children.rbegin(); child != item.children.rend(); ++child) {
            walk.push_back(*child);
        }
    }
    // A per-address cursor: the nth fresh link with an address takes the nth leaving row with it,
    // so no row is given twice.
    std::unordered_map<std::string, size_t> next;
    for (PlacedLink& link : links) {
        if (link.fresh == kNone) {
            continue;
        }
        const std::string key = LinkKey(link.node->Url());
        auto rows = leaving.find(key);
        if (rows == leaving.end() || next[key] >= rows->second.size()) {
            continue;
        }
        const size_t row = rows->second[next[key]++];
        FreshItem& item = fresh[link.fresh];
        // The link's slot now names the row, and its FreshItem loses its node so InsertFresh skips
        // it. MoveAndRetitle then moves the row to its new parent.
        Slot& slot = containers[item.container].slots[item.slot];
        slot.row = row;
        slot.fresh = kNone;
        item.node = nullptr;  // no longer inserted
        used[row] = true;
        NoteTitle(row, *link.node);
        link.row = row;
        link.fresh = kNone;
    }
}

void PlacesWriter::CollectDeletions() {
    // Every descendant of every delete root is collected, parents before children. `seen` stops a
    // row reached twice from being listed twice, and used rows are spared together with their
    // subtrees.
    std::vector<size_t> walk(deleteRoots.rbegin(), deleteRoots.rend());
    std::vector<bool> seen(snapshot.items.size(), false);
    while (!walk.empty()) {
        const size_t row = walk.back();
        walk.pop_back();
        if (seen[row] || used[row]) {
            continue;
        }
        seen[row] = true;
        deletions.push_back(row);
        const Item& item = snapshot.items[row];
        for (auto child = item.children.rbegin(); child != item.children.rend(); ++child) {
            walk.push_back(*child);
        }
    }
}

// Example: old children a, s, b with s kept, a deleted and b staying. s follows nothing that
// stays, so it leads. With slots b then N, the final order is s, b, N; had a stayed, s would
// follow a.
void PlacesWriter::LayOut(Container& container) {
    // A row left in place follows the sibling it followed before, or leads when none did.
    std::unordered_map<size_t, std::vector<size_t>> after;
    std::vector<size_t> leading;
    // A new folder has no old children, so its final order is its slots as they are.
    if (container.row != kNone && !container.keptRows.empty()) {
        const std::set<size_t> kept(container.keptRows.begin(), container.keptRows.end());
        std::set<size_t> stays;
        for (const Slot& slot : container.slots) {
            if (slot.row != kNone) {
                stays.insert(slot.row);
            }
        }
        size_t previous = kNone;
        for (size_t row : snapshot.items[container.row].children) {
            if (kept.count(row) > 0) {
                (previous == kNone ? leading : after[previous]).push_back(row);
                previous = row;
            } else if (stays.count(row) > 0) {
                previous = row;
            }
        }
    }
    // Kept rows can chain, as with two separators in a row, each following the one before.
    // Followers are pushed in reverse so they come out in their old order.
    auto emitWithFollowers = [&](size_t row) {
        std::vector<size_t> stack = {row};
        while (!stack.empty()) {
            const size_t current = stack.back();
            stack.pop_back();
            container.finalOrder.push_back(Slot{current, kNone});
            auto followers = after.find(current);
            if (followers != after.end()) {
                stack.insert(stack.end(), followers->second.rbegin(), followers->second.rend());
            }
        }
    };
    for (size_t row : leading) {
        emitWithFollowers(row);
    }
    for (const Slot& slot : container.slots) {
        if (slot.row != kNone) {
            emitWithFollowers(slot.row);
        } else {
            container.finalOrder.push_back(slot);
        }
    }
}

int64_t PlacesWriter::ContainerId(const Container& container) const {
    // For a new folder this is valid only once InsertFresh has inserted it; tree order guarantees
    // that happens before its children.
    return container.row != kNone ? snapshot.items[container.row].id : fresh[container.fresh].id;
}

bool PlacesWriter::EnsurePlace(const std::string& url, int64_t& placeId) {
    auto known = placeOfUrl.find(url);
    if (known != placeOfUrl.end()) {
        placeId = known->second;
        return true;
    }
    const int64_t hash = places_database_internal::PlacesUrlHash(url);
    // The url_hash term lets the lookup use the hash column; the url term rejects another page
    // that shares the hash.
    Statement find(db, "SELECT id FROM moz_places WHERE url_hash = ?1 AND url = ?2");
    find.Bind(1, hash).Bind(2, url);
    if (find.Step()) {
        placeId = find.Int(0);
    } else if (find.Failed()) {
        return false;
    } else {
        // Firefox keeps queries out of history and frecency.
        const bool query = StartsWithIgnoringCase(url, "place:");
        const std::string prefix = places_database_internal::PlacesOriginPrefix(url);
        const std::string host = places_database_internal::PlacesOriginHost(url);
        // The page's origin, prefix and host, is reused when present and inserted otherwise. Its
        // id goes into the new page row.
        Statement origin(db, "SELECT id FROM moz_origins WHERE prefix = ?1 AND host = ?2");
        origin.Bind(1, prefix).Bind(2, host);
        int64_t originId = 0;
        if (origin.Step()) {
            originId = origin.Int(0);
        } else {
            Statement insert(db,
                             "INSERT INTO moz_origins (prefix, host, frecency, recalc_frecency, "
                             "recalc_alt_frecency) VALUES (?1, ?2, ?3, 1, 1)");
            // The frecency values depend only on whether the address is a "place:" query.
            insert.Bind(1, prefix).Bind(2, host).Bind(3, query ? 0 : -1);
            // A failed origin lookup is not mistaken for a missing origin: it stops the write
            // before a duplicate could be inserted.
            if (origin.Failed() || !insert.Run()) {
                return false;
            }
            originId = sqlite3_last_insert_rowid(db);
        }
        Statement insert(db,
                         "INSERT INTO moz_places (url, rev_host, hidden, frecency, guid, "
                         "url_hash, origin_id, recalc_frecency, recalc_alt_frecency) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1)");
        insert.Bind(1, url)
            .Bind(2, places_database_internal::PlacesReversedHost(url, snapshot.schemaVersion))
            .Bind(3, query ? 1 : 0)
            .Bind(4, query ? 0 : 1)
            .Bind(5, places_database_internal::NewPlacesGuid())
            .Bind(6, hash)
            .Bind(7, originId)
            .Bind(8, query ? 0 : 1);
        if (!insert.Run()) {
            return false;
        }
        placeId = sqlite3_last_insert_rowid(db);
    }
    // Pages found and pages inserted are both cached, so a second link to the same address reuses
    // the id.
    placeOfUrl.emplace(url, placeId);
    return true;
}

bool PlacesWriter::InsertFresh() {
    // Final positions of the new items.
    for (const Container& container : containers) {
        // A fresh item's position is its index in the final order, which counts kept rows and rows
        // that stay.
        for (size_t position = 0; position < container.finalOrder.size(); ++position) {
            const Slot& slot = container.finalOrder[position];
            if (slot.fresh != kNone) {
                fresh[slot.fresh].slot = position;
            }
        }
    }
    Statement insert(db,
                     "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, "
                     "lastModified, guid, syncStatus, syncChangeCounter) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1)");
    // Fresh items come in tree order, so a new folder exists before its children.
    for (FreshItem& item : fresh) {
        // A null node marks a link paired with an existing row; it is not inserted.
        if (item.node == nullptr) {
            continue;
        }
        const BookmarkNode& node = *item.node;
        const bool folder = IsFolderKind(node.Kind());
        if (!folder && !EnsurePlace(node.Url(), item.placeId)) {
            return false;
        }
        // Tree dates are seconds. A missing added date becomes `now`, and the modified date is
        // never earlier than the added one. For example, addDate 1700000000 and lastModified 0
        // give 1700000000000000 for both.
        const int64_t added =
            node.addDate > 0 ? int64_t{node.addDate} * kMicrosecondsPerSecond : now;
        const int64_t modified =
            std::max(added, int64_t{node.lastModified} * kMicrosecondsPerSecond);
        const int64_t parent = ContainerId(containers[item.container]);
        insert.Bind(1, folder ? kTypeFolder : kTypeBookmark);
        if (!folder) {
            // Only links have a page. A folder's fk parameter is left unbound and so goes in as
            // NULL.
            insert.Bind(2, item.placeId);
            touchedPlaces.insert(item.placeId);
        }
        insert.Bind(3, parent)
            .Bind(4, static_cast<int64_t>(item.slot))
            .BindTextOrNull(5, places_database_internal::PlacesTitleFromName(node.Name()))
            .Bind(6, added)
            .Bind(7, modified)
            .Bind(8, places_database_internal::NewPlacesGuid())
            .Bind(9, kSyncStatusNew);
        if (!insert.Run()) {
            return false;
        }
        item.id = sqlite3_last_insert_rowid(db);
        // Each insertion counts as a change to its parent.
        Bump(parent);
    }
    return true;
}

bool PlacesWriter::MoveAndRetitle() {
    // Rows already at their parent and final position are skipped. A database that already matches
    // the tree therefore gets no UPDATE, and WritePlaces sees no change.
    Statement move(db, "UPDATE moz_bookmarks SET parent = ?1, position = ?2 WHERE id = ?3");
    for (const Container& container : containers) {
        const int64_t parent = ContainerId(container);
        bool reordered = false;
        for (size_t position = 0; position < container.finalOrder.size(); ++position) {
            const size_t row = container.finalOrder[position].row;
            if (row == kNone) {
                continue;
            }
            const Item& item = snapshot.items[row];
            if (item.parent == parent && item.position == static_cast<int64_t>(position)) {
                continue;
            }
            move.Bind(1, parent).Bind(2, static_cast<int64_t>(position)).Bind(3, item.id);
            if (!move.Run()) {
                return false;
            }
            // A move between parents bumps the row, its old parent and its new parent. A reorder
            // within the same parent bumps that parent once, after all its rows.
            if (item.parent != parent) {
                Bump(item.id);
                Bump(item.parent);
                Bump(parent);
            } else {
                reordered = true;
            }
        }
        if (reordered) {
            Bump(parent);
        }
    }
    Statement retitle(db, "UPDATE moz_bookmarks SET title = ?1 WHERE id = ?2");
    for (const auto& [row, title, modified] : titles) {
        const Item& item = snapshot.items[row];
        retitle.BindTextOrNull(1, title).Bind(2, item.id);
        if (!retitle.Run()) {
            return false;
        }
        // A retitle raises lastModified to the tree's date and counts as a change.
        Touch(item.id, modified);
    }
    return true;
}

bool PlacesWriter::DeleteRows() {
    Statement remove(db, "DELETE FROM moz_bookmarks WHERE id = ?1");
    Statement annotations(db, "DELETE FROM moz_items_annos WHERE item_id = ?1");
    Statement tombstone(db,
                        "INSERT OR REPLACE INTO moz_bookmarks_deleted (guid, dateRemoved) "
                        "VALUES (?1, ?2)");
    // Ids of every row to delete, so the parent bump below goes only to parents that survive.
    std::set<int64_t> gone;
    for (size_t row : deletions) {
        gone.insert(snapshot.items[row].id);
    }
    for (size_t row : deletions) {
        const Item& item = snapshot.items[row];
        // The row's annotations go with it. Its page stays: FinishBookkeeping recounts the page
        // and drops its keywords if nothing bookmarks it any more.
        if (!remove.Bind(1, item.id).Run() || !annotations.Bind(1, item.id).Run()) {
            return false;
        }
        // Only items that sync already knows need telling that they are gone.
        if (item.syncStatus == kSyncStatusNormal &&
            !tombstone.Bind(1, item.guid).Bind(2, now).Run()) {
            return false;
        }
        if (item.placeId != 0) {
            touchedPlaces.insert(item.placeId);
        }
        if (gone.count(item.parent) == 0) {
            Bump(item.parent);
        }
    }
    return true;
}

std::vector<KeywordWish> PlacesWriter::KeywordWishes() const {
    // Example: links to page 5 with shortcuts "Foo " then "bar", and a link to page 7 with "foo".
    // Page 5 wants "foo". Page 7 finds "foo" claimed and is left undecided, so it keeps its
    // keyword.
    std::vector<KeywordWish> wishes;
    std::unordered_map<int64_t, size_t> wishOfPlace;
    std::unordered_map<std::string, int64_t> claimed;
    for (const PlacedLink& link : links) {
        const int64_t place = PlaceOf(link);
        if (place == 0) {
            continue;
        }
        auto [found, isNew] = wishOfPlace.try_emplace(place, wishes.size());
        if (isNew) {
            // Every page with a link gets a wish. A page whose links carry no shortcut keeps an
            // empty wish, and Show erases its keyword.
            wishes.emplace_back().place = place;
        }
        KeywordWish& wish = wishes[found->second];
        // Keywords are decoded, trimmed and lowercased, so "Foo " and "foo" count as the same
        // keyword.
        const std::string keyword =
            LowerAscii(Trim(places_database_internal::PlacesTitleFromName(link.node->shortcutUrl)));
        if (keyword.empty() || !wish.keyword.empty() || !wish.decided) {
            continue;
        }
        auto [owner, first] = claimed.try_emplace(keyword, place);
        // A keyword already claimed by another page leaves this page undecided. No later link of
        // this page can decide it either.
        if (!first && owner->second != place) {
            wish.decided = false;
            continue;
        }
        wish.keyword = keyword;
        // The post data comes from the same link as the keyword; without a POST_DATA item it stays
        // empty.
        FindItem(link.node->mozillaTags, "POST_DATA", wish.postData);
    }
    return wishes;
}

bool PlacesWriter::UpdateKeywords() {
    KeywordTable table(db, snapshot.keywords, touchedPlaces);
    Statement bump(db,
                   "UPDATE moz_bookmarks SET syncChangeCounter = syncChangeCounter + 1 "
                   "WHERE type = 1 AND fk = ?1");
    for (const KeywordWish& wish : KeywordWishes()) {
        // An undecided page's keyword rows are left as they are.
        if (!wish.decided) {
            continue;
        }
        const KeywordTable::Outcome outcome = table.Show(wish);
        if (outcome == KeywordTable::Outcome::Failed) {
            return false;
        }
        if (outcome == KeywordTable::Outcome::Changed) {
            touchedPlaces.insert(wish.place);
            if (!bump.Bind(1, wish.place).Run()) {
                return false;
            }
        }
    }
    return true;
}

// The tag folders as a write adds to them.
struct TagFolders {
    std::unordered_map<std::string, int64_t> folderOfTag;  // by lower-case tag
    std::unordered_map<int64_t, int64_t> entriesOfFolder;
    std::set<std::pair<int64_t, int64_t>> tagged;  // folder, place
    int64_t nextPosition = 0;                      // of a new folder
};

TagFolders ExistingTagFolders(const Snapshot& snapshot) {
    // HasRoots has already confirmed the tags root, so indexing with it needs no check.
    const Item& tagsRoot = snapshot.items[snapshot.tags];
    TagFolders tags;
    for (size_t index : tagsRoot.children) {
        const Item& folder = snapshot.items[index];
        if (folder.type != kTypeFolder) {
            continue;
        }
        // The first folder for each lowercased title wins; later folders with that title get no
        // new entries.
        tags.folderOfTag.try_emplace(LowerAscii(folder.title), folder.id);
        tags.entriesOfFolder[folder.id] = static_cast<int64_t>(folder.children.size());
        for (size_t entry : folder.children) {
            tags.tagged.emplace(folder.id, snapshot.items[entry].placeId);
        }
    }
    // New tag folders go after all the current children of the tags root, folders or not.
    tags.nextPosition = static_cast<int64_t>(tagsRoot.children.size());
    return tags;
}

// Tags are only added, never removed. A new tag folder takes the case of the first spelling met,
// in tree order.
bool PlacesWriter::AddTags() {
    const int64_t tagsRootId = snapshot.items[snapshot.tags].id;
    TagFolders tags = ExistingTagFolders(snapshot);
    Statement insert(db,
                     "INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, "
                     "lastModified, guid, syncStatus, syncChangeCounter) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, 1, 1)");
    Statement bump(db,
                   "UPDATE moz_bookmarks SET syncChangeCounter = syncChangeCounter + 1 "
                   "WHERE type = 1 AND fk = ?1");
    for (const PlacedLink& link : links) {
        std::string value;
        if (!FindItem(link.node->mozillaTags, "TAGS", value)) {
            continue;
        }
        const int64_t place = PlaceOf(link);
        for (const std::string& tag : SplitTags(value)) {
            // A new tag is entered with id 0 first, and that 0 is replaced by the inserted
            // folder's id just below.
            auto [folder, created] = tags.folderOfTag.try_emplace(LowerAscii(tag), 0);
            if (created) {
                insert.Bind(1, kTypeFolder)
                    .Bind(3, tagsRootId)
                    .Bind(4, tags.nextPosition++)
                    .Bind(5, tag)
                    .Bind(6, now)
                    .Bind(7, places_database_internal::NewPlacesGuid());
                if (!insert.Run()) {
                    return false;
                }
                folder->second = sqlite3_last_insert_rowid(db);
                Bump(tagsRootId);
            }
            // A page already in the folder is skipped, so "A" and "a" on one link give one entry.
            if (!tags.tagged.emplace(folder->second, place).second) {
                continue;
            }
            insert.Bind(1, kTypeBookmark)
                .Bind(2, place)
                .Bind(3, folder->second)
                .Bind(4, tags.entriesOfFolder[folder->second]++)
                .Bind(6, now)
                .Bind(7, places_database_internal::NewPlacesGuid());
            // Every bookmark row of the tagged page gets its sync counter raised, as does the tag
            // folder through the Bump below.
            if (!insert.Run() || !bump.Bind(1, place).Run()) {
                return false;
            }
            Bump(folder->second);
            touchedPlaces.insert(place);
        }
    }
    return true;
}

bool PlacesWriter::FinishBookkeeping() {
    Statement touch(db,
                    "UPDATE moz_bookmarks SET syncChangeCounter = syncChangeCounter + ?1, "
                    "lastModified = max(lastModified, ?2) WHERE id = ?3");
    // One UPDATE per row. For example, a row bumped three times and retitled with date D gets +3
    // and lastModified max(old, D). A row with no noted date gets 0, which max leaves unchanged.
    for (const auto& [id, count] : counterBumps) {
        auto date = lastModifiedUpdates.find(id);
        touch.Bind(1, count).Bind(2, date == lastModifiedUpdates.end() ? 0 : date->second);
        if (!touch.Bind(3, id).Run()) {
            return false;
        }
    }
    // Firefox drops the keywords of a page that is no longer bookmarked, and relies on
    // foreign_count to keep a bookmarked page from being expired.
    Statement orphanKeywords(db,
                             "DELETE FROM moz_keywords WHERE place_id = ?1 AND NOT EXISTS "
                             "(SELECT 1 FROM moz_bookmarks WHERE fk = ?1)");
    Statement count(db,
                    "UPDATE moz_places SET foreign_count = "
                    "(SELECT count(*) FROM moz_bookmarks WHERE fk = ?1) + "
                    "(SELECT count(*) FROM moz_keywords WHERE place_id = ?1) WHERE id = ?1");
    // Each touched page loses the keywords no bookmark justifies any more, and then has
    // foreign_count recounted. The keyword deletion comes first so the count sees it.
    for (int64_t place : touchedPlaces) {
        if (!orphanKeywords.Bind(1, place).Run() || !count.Bind(1, place).Run()) {
            return false;
        }
    }
    return true;
}

bool PlacesWriter::Apply() {
    // The steps run in a fixed order, and the first failure stops the rest. Inserts come first so
    // new parents and pages exist. Keywords and tags need the page ids. Bookkeeping comes last, so
    // it sees every bump and touched page.
    return InsertFresh() && MoveAndRetitle() && DeleteRows() && UpdateKeywords() && AddTags() &&
           FinishBookkeeping();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string PlacesDatabasePath(const std::string& path) {
    // A folder is taken as a profile, and the database is looked for inside it. Any other path is
    // used as given.
    return FolderExists(path) ? JoinPath(path, kDatabaseName) : path;
}

bool IsPlacesProfileLocked(const std::string& path) {
    const std::string lockFile = JoinPath(FolderOf(PlacesDatabasePath(path)), kLockFileName);
    // A lock file that is missing or cannot be opened counts as unlocked.
    const int descriptor = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // An open file description lock sees the record locks of every other process, and querying
    // it never drops a lock of this process the way closing a descriptor would.
    struct flock query {};
    // The zero-initialized start and length ask about the whole file. A write-lock query is
    // answered by any lock another process holds, read or write.
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    const bool asked = fcntl(descriptor, F_OFD_GETLK, &query) == 0;
    close(descriptor);
    // A failed query also counts as unlocked.
    return asked && query.l_type != F_UNLCK;
}

bool PlacesCanHold(const BookmarkNode& node, bool atTopLevel) {
    if (IsToolbarFolder(node.Kind())) {
        return atTopLevel;
    }
    if (IsFolder(node.Kind())) {
        return true;
    }
    if (!IsLink(node.Kind())) {
        return false;
    }
    const std::string_view url = node.Url();
    if (url.empty() || url.size() > kMaxUrlLength || SchemeLength(url) == std::string_view::npos) {
        return false;
    }
    for (char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    const std::string scheme = LowerAscii(url.substr(0, SchemeLength(url)));
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" ||
        scheme == "wss") {
        std::string_view authority;
        return AuthorityOf(url, authority) && !WithoutUserInfo(authority).empty();
    }
    return true;
}

bool PlacesGivesBack(const BookmarkNode& node, int level) {
    // `level` 1 is the top level. A top-level folder named for the unfiled or mobile root comes
    // back only when it holds something storable, because the reader leaves out empty roots.
    if (!PlacesCanHold(node, level == 1)) {
        return false;
    }
    if (level > 1 || !IsFolder(node.Kind()) ||
        !(EqualsIgnoringCase(node.Name(), kUnfiledFolderName) ||
          EqualsIgnoringCase(node.Name(), kMobileFolderName))) {
        return true;
    }
    for (const BookmarkNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (PlacesCanHold(*child, false)) {
            return true;
        }
    }
    return false;
}

bool ReadPlaces(const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    const std::string file = PlacesDatabasePath(path);
    const Reporter report(run, file);
    DatabaseHandle db = OpenDatabase(file, false, report);
    if (!db) {
        return false;
    }
    // One read transaction: every query sees the same state.
    if (!Execute(db.get(), "BEGIN")) {
        report("could not be read (" + std::string(sqlite3_errmsg(db.get())) + ").");
        return false;
    }
    Snapshot snapshot;
    const bool loaded = ReadSnapshot(db.get(), report, snapshot);
    // The transaction ends whether or not reading worked. The tree is built from the snapshot in
    // memory.
    Execute(db.get(), "COMMIT");
    if (!loaded) {
        return false;
    }

    TreeBuilder builder(snapshot, run);
    // HasRoots has passed, so the menu root exists. Its children merge into the tree's root
    // itself.
    if (!builder.MergeChildren(*snapshot.ItemAt(snapshot.menu), root, 0)) {
        return false;
    }
    BookmarkNode toolbar;
    toolbar.SetKind(NodeKind::ToolbarFolder);
    toolbar.SetName(kToolbarFolderTitle);
    BookmarkNode unfiled;
    unfiled.SetKind(NodeKind::NewFolder);
    unfiled.SetName(kUnfiledFolderName);
    unfiled.mozillaTags = kUnfiledAttribute;
    BookmarkNode mobile;
    mobile.SetKind(NodeKind::NewFolder);
    mobile.SetName(kMobileFolderName);
    // The toolbar, then unfiled, then mobile. Each is skipped when empty, and a stop request ends
    // the chain.
    return builder.MergeRootFolder(snapshot.toolbar, toolbar, root) &&
           builder.MergeRootFolder(snapshot.unfiled, unfiled, root) &&
           builder.MergeRootFolder(snapshot.mobile, mobile, root);
}

bool WritePlaces(const std::string& path, const BookmarkNode& root, const BookmarkRun& run) {
    const std::string file = PlacesDatabasePath(path);
    const Reporter report(run, file);
    DatabaseHandle db = OpenDatabase(file, true, report);
    if (!db) {
        return false;
    }
    // IMMEDIATE: the write lock is taken before anything is read, so nothing changes between
    // the checks, the comparison and the changes.
    if (!Execute(db.get(), "BEGIN IMMEDIATE")) {
        report("could not be locked for writing (" + std::string(sqlite3_errmsg(db.get())) + ").");
        return false;
    }
    Snapshot snapshot;
    bool written = ReadSnapshot(db.get(), report, snapshot);
    bool unchanged = false;
    if (written) {
        PlacesWriter writer(db.get(), snapshot);
        writer.Plan(root);
        // Comparing the total change count before and after Apply shows whether any row changed.
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db.get());
        written = writer.Apply();
        // A database that already holds the tree is left as it was, its file untouched.
        unchanged = written && sqlite3_total_changes64(db.get()) == changesBefore;
        // A failed Apply or COMMIT is reported once. The ROLLBACK below then undoes every change
        // made so far.
        if (!written || (!unchanged && !Execute(db.get(), "COMMIT"))) {
            report("could not be written (" + std::string(sqlite3_errmsg(db.get())) +
                   "); nothing was changed.");
            written = false;
        }
    }
    if (!written || unchanged) {
        // An unchanged write is rolled back instead of committed, so the file is left untouched.
        Execute(db.get(), "ROLLBACK");
    }
    return written;
}

// Needs no profile-lock check: SQLite's backup copies a consistent state of the source. The copy
// is written to "<target>.part" and renamed, so `target` never holds a partial copy.
bool BackUpPlaces(const std::string& path, const std::string& target) {
    const std::string file = PlacesDatabasePath(path);
    if (!IsFile(file)) {
        return false;
    }
    sqlite3* rawSource = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &rawSource, SQLITE_OPEN_READONLY, nullptr);
    DatabaseHandle source(rawSource);
    if (opened != SQLITE_OK) {
        return false;
    }
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    const std::string partial = target + ".part";
    // Removing a leftover partial copy first means the open below starts an empty database.
    RemoveFile(partial);
    sqlite3* rawCopy = nullptr;
    const int created = sqlite3_open_v2(partial.c_str(), &rawCopy,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DatabaseHandle copy(rawCopy);
    bool copied = false;
    if (created == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
        if (backup != nullptr) {
            // -1 copies all pages in one step. A busy or locked source makes the step fail, and
            // the backup is abandoned.
            copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
        }
    }
    // The copy is closed before the rename so that its file is complete and released.
    copy.reset();
    if (!copied || std::rename(partial.c_str(), target.c_str()) != 0) {
        RemoveFile(partial);
        return false;
    }
    return true;
}

namespace places_database_internal {

int64_t PlacesUrlHash(std::string_view url) {
    // The same 32-bit hash serves both parts: each byte is mixed in by rotating the state left by
    // 5 bits, XORing in the byte and multiplying modulo 2^32.
    auto hash = [](std::string_view text) {
        uint32_t h = 0;
        for (unsigned char byte : text) {
            h = 0x9E3779B9u * (((h << 5) | (h >> 27)) ^ byte);
        }
        return h;
    };
    // Only the first 1500 bytes are hashed, so two long addresses that differ only after that
    // share the whole-address part.
    const uint64_t whole = hash(url.substr(0, kMaxHashedLength));
    const size_t colon = url.substr(0, kMaxSchemeLength).find(':');
    if (colon == std::string_view::npos) {
        return static_cast<int64_t>(whole);
    }
    // With a colon in the first 50 bytes, the low 16 bits of the scheme's hash go above bit 32.
    // Without one, the result is the 32-bit hash alone.
    const uint64_t scheme = hash(url.substr(0, colon)) & 0xFFFF;
    return static_cast<int64_t>((scheme << 32) + whole);
}

std::string PlacesReversedHost(std::string_view url, int schemaVersion) {
    std::string_view authority;
    if (!AuthorityOf(url, authority)) {
        return ".";
    }
    std::string_view host = WithoutUserInfo(authority);
    if (schemaVersion > kSchemaWithPortInHost) {
        const size_t colon = host.rfind(':');
        // A port is cut only when no ']' follows the last colon. "[::1]:80" becomes "[::1]", while
        // "[::1]" stays whole.
        if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
            host = host.substr(0, colon);
        }
    }
    std::string reversed = LowerAscii(host);
    std::reverse(reversed.begin(), reversed.end());
    return reversed + ".";
}

std::string PlacesOriginPrefix(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return "";
    }
    size_t end = colon + 1;
    for (int slash = 0; slash < 2 && end < url.size() && url[end] == '/'; ++slash) {
        ++end;
    }
    return std::string(url.substr(0, end));
}

std::string PlacesOriginHost(std::string_view url) {
    const std::string_view rest = url.substr(std::min(url.size(), PlacesOriginPrefix(url).size()));
    if (PlacesOriginPrefix(url).empty()) {
        return "";
    }
    return std::string(WithoutUserInfo(rest.substr(0, rest.find_first_of("/?#"))));
}

// Nine random bytes become twelve characters. Each 3-byte group makes four 6-bit indices into the
// 64-character alphabet.
std::string NewPlacesGuid() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::array<unsigned char, 9> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked, so the loop keeps filling from where the
        // last call stopped.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        }
    }
    std::string guid;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            guid += kAlphabet[(group >> shift) & 0x3F];
        }
    }
    return guid;
}

std::string PlacesTitleFromName(std::string_view name) {
    // Firefox's own export writes an apostrophe as "&#39;".
    std::string apostrophes;
    for (size_t at = 0; at < name.size();) {
        // "&#39;" becomes an apostrophe before UnescapeText sees the name, so "Tom&#39;s" decodes
        // as "Tom's".
        if (name.substr(at, 5) == "&#39;") {
            apostrophes += '\'';
            at += 5;
        } else {
            apostrophes += name[at++];
        }
    }
    return UnescapeText(apostrophes, false);
}

std::string PlacesNameFromTitle(std::string_view title) {
    // The reader's direction: titles are escaped on the way in, and PlacesTitleFromName undoes
    // that on the way out.
    return EscapeText(title);
}

bool IsKnownPlacesSchema(int version) {
    // Only the schema versions listed in kKnownSchemas pass; CheckDatabase refuses any other.
    return std::find(kKnownSchemas.begin(), kKnownSchemas.end(), version) != kKnownSchemas.end();
}

}  // namespace places_database_internal
