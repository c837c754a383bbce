// The measured phases of the benchmark, driving the bookmark layer the way a run does.
#include "bench_phases.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <utility>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "platform/file_system.h"
#include "platform/process_memory.h"
#include "reference_merger.h"
#include "sync/backups.h"

namespace {

// Number of browser files in a synchronisation. It sets how many variant paths SyncPhase takes,
// the firefox-1 to firefox-3 output names, the source count of its run and the count given to the
// pruning step.
constexpr int kSyncSources = 3;
// Name passed to every save, both through SaveBookmarks and BookmarkSaver::Save.
constexpr char kBooksetName[] = "Benchmark";

// The run the readers and writers serve: never stopped, deleting nothing on its own.
class BenchRun : public BookmarkRun {
public:
    // The run keeps only the pointer to the tree. Every phase declares its tree before its run, so
    // the tree outlives the run.
    BenchRun(const BookmarkNode* root, int sources) : root(root), sources(sources) {}

    const BookmarkNode* Root() const override { return root; }
    bool StopRequested() const override { return false; }
    bool DeleteMissing() const override { return false; }
    // Phases that read or write one file pass 1; SyncPhase passes kSyncSources.
    int SourceCount() const override { return sources; }

private:
    const BookmarkNode* root;
    int sources;
};

// Monotonic nanoseconds, so differences are not disturbed by clock adjustments; for example, 3 s
// and 250 ns gives 3000000250.
int64_t WallNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// User plus system CPU time of the whole process, in nanoseconds. Microseconds are scaled by 1000,
// so 1 s and 500 µs of user time with no system time gives 1000500000.
int64_t CpuNow() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    auto nanoseconds = [](const timeval& time) {
        return int64_t{time.tv_sec} * 1000000000 + int64_t{time.tv_usec} * 1000;
    };
    return nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime);
}

// The figures of one phase, printed as "key=value" pairs in the order they were added.
class PhaseReport {
public:
    // Values keep their insertion order and are printed after time_ns and cpu_ns. A key added
    // twice is printed twice.
    void Add(std::string key, int64_t value) { values.emplace_back(std::move(key), value); }

    // Times `step` and adds it as "<name>_ns"; counts it in "time_ns" when `measured`.
    template <typename Step>
    bool Time(const char* name, bool measured, Step step) {
        const int64_t wallStart = WallNow();
        const int64_t cpuStart = CpuNow();
        // The step's result is passed back unchanged. Callers chain steps with &&, so a failing
        // step skips the later ones and their keys never appear.
        const bool ok = step();
        const int64_t wall = WallNow() - wallStart;
        // Every step's wall time is printed, whether it succeeded or was measured. Only measured
        // steps feed the time_ns and cpu_ns totals, so untimed preparation still shows its own
        // figure without changing the totals.
        Add(std::string(name) + "_ns", wall);
        if (measured) {
            measuredWall += wall;
            measuredCpu += CpuNow() - cpuStart;
        }
        return ok;
    }

    void Print(const BookmarkNode& root) const {
        size_t links = 0, folders = 0, feeds = 0;
        // Counts the descendants of root, not root itself.
        CountNodes(root, links, folders, feeds);
        Print(links, folders, feeds);
    }

    void Print(size_t links, size_t folders, size_t feeds) const {
        // One line: the totals first, then the step figures in order, then the node counts. It is
        // flushed before returning.
        std::printf("time_ns=%lld cpu_ns=%lld", static_cast<long long>(measuredWall),
                    static_cast<long long>(measuredCpu));
        for (const auto& [key, value] : values) {
            std::printf(" %s=%lld", key.c_str(), static_cast<long long>(value));
        }
        std::printf(" links=%zu folders=%zu feeds=%zu\n", links, folders, feeds);
        std::fflush(stdout);
    }

private:
    // Iterative, so that the depth of the tree does not matter.
    static void CountNodes(const BookmarkNode& root, size_t& links, size_t& folders,
                           size_t& feeds) {
        // Explicit stack of nodes still to visit. Every child is pushed, links and feeds too, so
        // nodes below any kind of node are counted.
        std::vector<const BookmarkNode*> pending = {&root};
        while (!pending.empty()) {
            const BookmarkNode* node = pending.back();
            pending.pop_back();
            for (const BookmarkNode* child = node->FirstChild(); child != nullptr;
                 child = child->NextSibling()) {
                // Feeds are tested before folders, so a kind that passes both tests counts only as
                // a feed.
                if (IsFeed(child->Kind())) {
                    ++feeds;
                } else if (IsFolderKind(child->Kind())) {
                    ++folders;
                } else {
                    ++links;
                }
                pending.push_back(child);
            }
        }
    }

    std::vector<std::pair<std::string, int64_t>> values;
    int64_t measuredWall = 0;
    int64_t measuredCpu = 0;
};

// Prints the failure and always returns false. This lets `operation() || Failed(...)` report the
// failure and yield false in one expression.
bool Failed(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s failed: %s\n", what, path.c_str());
    return false;
}

bool Load(BrowserType kind, const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    return LoadBookmarks(kind, path, root, run) || Failed("LoadBookmarks", path);
}

bool Save(BrowserType kind, const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    return SaveBookmarks(kind, path, &root, kBooksetName, run) || Failed("SaveBookmarks", path);
}

int ReadPhase(const std::vector<std::string>& arguments) {
    // Expects the phase name, a numeric browser kind and a path.
    if (arguments.size() != 3) {
        return 2;
    }
    // strtol parses base 10 and stops at the first non-digit; nothing checks whether any digits
    // were read.
    const BrowserType kind =
        BrowserTypeFromNumber(static_cast<int32_t>(std::strtol(arguments[1].c_str(), nullptr, 10)));
    BookmarkNode root;
    BenchRun run(&root, 1);
    PhaseReport report;
    // The whole load is the measured part. On failure nothing goes to standard output.
    if (!report.Time("read", true, [&] { return Load(kind, arguments[2], root, run); })) {
        return 1;
    }
    report.Print(root);
    return 0;
}

enum class SyncStep { Merge, Prune, Write };

// A synchronisation of three Netscape files, as far as `last`; `measured` steps are timed.
int SyncPhase(const std::vector<std::string>& arguments, SyncStep last, SyncStep firstMeasured) {
    const bool needsOutput = last == SyncStep::Write;
    // merge and prune take the phase name, the Bookset and three variants (5 arguments); write and
    // sync add the output folder as a sixth.
    if (arguments.size() != (needsOutput ? 6u : 5u)) {
        return 2;
    }
    const std::string& bookset = arguments[1];
    // Arguments 2, 3 and 4 are the three Netscape variant files.
    const std::vector<std::string> variants(arguments.begin() + 2, arguments.begin() + 5);
    BookmarkNode root;
    BenchRun run(&root, kSyncSources);
    PhaseReport report;
    // A step counts towards the totals when it comes at or after firstMeasured. For the write
    // phase, firstMeasured is Write, so bookset, settle, variants and prune still run and print
    // their own _ns values but add nothing to time_ns. For sync, every step counts.
    auto measured = [&](SyncStep step) { return step >= firstMeasured; };

    const bool merged = report.Time("bookset", measured(SyncStep::Merge), [&] {
        // "-" skips the read, so the merge starts from an empty tree.
        return bookset == "-" || Load(BrowserType::BooksetFile, bookset, root, run);
    }) && report.Time("settle", measured(SyncStep::Merge), [&] {
        std::vector<std::string> names, addresses;
        // Runs with zero sources between the Bookset and the browser files. The name and address
        // lists it fills are thrown away.
        PruneMissing(root, 0, names, addresses);
        return true;
    }) && report.Time("variants", measured(SyncStep::Merge), [&] {
        // Each variant is loaded into the same tree in turn, stopping at the first that fails.
        for (const std::string& variant : variants) {
            if (!Load(BrowserType::Firefox, variant, root, run)) {
                return false;
            }
        }
        return true;
    });
    if (!merged) {
        return 1;
    }
    // Pruning runs for prune, write and sync, since each of them has last at or after Prune.
    if (last >= SyncStep::Prune) {
        report.Time("prune", measured(SyncStep::Prune), [&] {
            std::vector<std::string> names, addresses;
            PruneMissing(root, kSyncSources, names, addresses);
            // The count of collected names is added inside the timed step, so "deleted" is printed
            // before prune_ns. This step always reports success.
            report.Add("deleted", static_cast<int64_t>(names.size()));
            return true;
        });
    }
    if (last >= SyncStep::Write) {
        // Only reached for write and sync, whose argument check required a sixth argument, the
        // output folder.
        const std::string& output = arguments[5];
        const bool written = report.Time("write", measured(SyncStep::Write), [&] {
            // As a synchronisation writes: one saver for the Bookset and the browsers, which are
            // prepared before the Bookset is saved.
            std::vector<std::string> browsers;
            for (int i = 1; i <= kSyncSources; ++i) {
                browsers.push_back(output + "/firefox-" + std::to_string(i) + ".html");
            }
            BookmarkSaver saver(&root, run);
            for (const std::string& path : browsers) {
                saver.Prepare(BrowserType::Firefox, path);
            }
            const std::string bookset = output + "/bookmarks.cbm";
            // The Bookset is saved before any browser file, and the first failing save stops the
            // rest.
            if (!saver.Save(BrowserType::BooksetFile, bookset, kBooksetName)) {
                return Failed("BookmarkSaver::Save", bookset);
            }
            for (const std::string& path : browsers) {
                if (!saver.Save(BrowserType::Firefox, path, kBooksetName)) {
                    return Failed("BookmarkSaver::Save", path);
                }
            }
            return true;
        });
        if (!written) {
            return 1;
        }
    }
    report.Print(root);
    return 0;
}

// The reference merger on the files of a synchronisation without a Bookset.
int ReferencePhase(const std::vector<std::string>& arguments) {
    if (arguments.size() != 5) {
        return 2;
    }
    // Arguments 1 to 3 are the input files; argument 4 is the output folder, expanded to
    // firefox-1.html through firefox-3.html.
    const std::vector<std::string> inputs(arguments.begin() + 1, arguments.begin() + 4);
    std::vector<std::string> outputs;
    for (int i = 1; i <= kSyncSources; ++i) {
        outputs.push_back(arguments[4] + "/firefox-" + std::to_string(i) + ".html");
    }
    ReferenceMergeResult result;
    PhaseReport report;
    // The value Time returns is not used here; result.ok is checked right after instead.
    report.Time("reference", true, [&] {
        result = ReferenceMerge(inputs, outputs);
        return result.ok;
    });
    if (!result.ok) {
        std::fprintf(stderr, "ReferenceMerge failed\n");
        return 1;
    }
    // The reference merger reports no feeds, so 0 is printed for them.
    report.Print(result.links, result.folders, 0);
    return 0;
}

int FavoritesPhase(const std::vector<std::string>& arguments, bool inPlace) {
    // favorites-rewrite takes only the folder (2 arguments); favorites-copy also takes a target (3
    // arguments).
    if (arguments.size() != (inPlace ? 2u : 3u)) {
        return 2;
    }
    const std::string& folder = arguments[1];
    const std::string& target = inPlace ? folder : arguments[2];
    BookmarkNode root;
    BenchRun run(&root, 1);
    PhaseReport report;
    // The read counts towards the totals only when rewriting in place. For a copy only the write
    // is measured, though read_ns is still printed.
    const bool ok = report.Time("read", inPlace, [&] {
        return Load(BrowserType::InternetExplorer, folder, root, run);
    }) && report.Time("write", true, [&] {
        return Save(BrowserType::InternetExplorer, target, root, run);
    });
    if (!ok) {
        return 1;
    }
    report.Print(root);
    return 0;
}

// A backup generation of a Favorites folder as a synchronisation makes it, the first one or one
// after an earlier generation of the same, unchanged folder. Reports how many files of the new
// generation are files of their own ("own_files") and the disk space they take ("own_bytes").
int FavoritesBackupPhase(const std::vector<std::string>& arguments) {
    // Expects the phase name, "first" or "again", the Favorites folder and the backup root.
    if (arguments.size() != 4 || (arguments[1] != "first" && arguments[1] != "again")) {
        return 2;
    }
    const std::string& folder = arguments[2];
    const std::string& backupRoot = arguments[3];
    constexpr char kName[] = "Explorer";
    // Each generation calls BackupAll and then BackupSource with the same stamp. A false from
    // either one prints a single BackupSource failure and yields false.
    auto backUp = [&](const std::string& stamp) {
        return (BackupAll(backupRoot, stamp, 30, {}) &&
                BackupSource(backupRoot, BrowserType::InternetExplorer, folder, kName, stamp,
                             {})) ||
               Failed("BackupSource", backupRoot);
    };
    PhaseReport report;
    // For "again", generation "1" is made first without counting in the totals, so the measured
    // generation "2" follows an earlier one of the same unchanged folder.
    if (arguments[1] == "again" && !report.Time("earlier", false, [&] { return backUp("1"); })) {
        return 1;
    }
    if (!report.Time("backup", true, [&] { return backUp("2"); })) {
        return 1;
    }
    int64_t files = 0, ownFiles = 0, ownBytes = 0;
    // Walks backupRoot/Explorer/2, the generation just made.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             JoinPath(JoinPath(backupRoot, kName), "2"))) {
        struct stat info;
        // lstat does not follow symbolic links, so only entries that are themselves regular files
        // are counted.
        if (lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ++files;
            // A link count of 1 means no other directory entry names the same file. Disk space is
            // st_blocks in 512-byte units; for example, 9 blocks give 4608 bytes, which can be
            // more than the file's length.
            if (info.st_nlink == 1) {
                ++ownFiles;
                ownBytes += int64_t{info.st_blocks} * 512;
            }
        }
    }
    report.Add("files", files);
    report.Add("own_files", ownFiles);
    report.Add("own_bytes", ownBytes);
    // An empty tree, so links, folders and feeds print as 0.
    BookmarkNode nothing;
    report.Print(nothing);
    return 0;
}

int RoundTripPhase(const std::vector<std::string>& arguments) {
    // Expects the phase name, a numeric kind, the input path and the output path.
    if (arguments.size() != 4) {
        return 2;
    }
    const BrowserType kind =
        BrowserTypeFromNumber(static_cast<int32_t>(std::strtol(arguments[1].c_str(), nullptr, 10)));
    BookmarkNode root;
    BenchRun run(&root, 1);
    PhaseReport report;
    const bool ok = report.Time("read", true, [&] {
        return Load(kind, arguments[2], root, run);
    }) && report.Time("write", true, [&] { return Save(kind, arguments[3], root, run); });
    if (!ok) {
        return 1;
    }
    report.Print(root);
    return 0;
}

int MakeChromiumPhase(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) {
        return 2;
    }
    BookmarkNode root;
    BenchRun run(&root, 1);
    // Nothing is timed. The Netscape file is read as Firefox and written in the Chromium format.
    if (!Load(BrowserType::Firefox, arguments[1], root, run) ||
        !Save(BrowserType::Chromium, arguments[2], root, run)) {
        return 1;
    }
    // A fresh report prints time_ns and cpu_ns as 0 with no step keys, followed by the tree's
    // counts.
    PhaseReport().Print(root);
    return 0;
}

int MakeBooksetPhase(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) {
        return 2;
    }
    BookmarkNode root;
    BenchRun run(&root, 1);
    std::vector<std::string> names, addresses;
    if (!Load(BrowserType::Firefox, arguments[1], root, run)) {
        return 1;
    }
    // Applied with zero sources after loading and before the Bookset is saved, as in SyncPhase's
    // settle step.
    PruneMissing(root, 0, names, addresses);
    if (!Save(BrowserType::BooksetFile, arguments[2], root, run)) {
        return 1;
    }
    PhaseReport().Print(root);
    return 0;
}

// A places database as Firefox creates it: its tables and its six roots.
bool CreatePlaces(const std::string& schemaFile, const std::string& path) {
    std::string schema;
    if (!ReadWholeFile(schemaFile, schema)) {
        return Failed("reading the schema", schemaFile);
    }
    // SQLite keeps these tables itself.
    for (const char* internal :
         {"CREATE TABLE sqlite_sequence(name,seq);", "CREATE TABLE sqlite_stat1(tbl,idx,stat);"}) {
        const size_t at = schema.find(internal);
        if (at != std::string::npos) {
            schema.erase(at, std::string_view(internal).size());
        }
    }
    sqlite3* db = nullptr;
    // The handle is used for the error message and is closed whether or not the open succeeded.
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    // One batch: WAL journaling, the schema's statements, user_version, and six moz_bookmarks
    // rows. Row 1 has parent 0, and rows 2 to 6 sit under it at positions 0 to 4.
    const std::string sql =
        "PRAGMA journal_mode = WAL;" + schema +
        "PRAGMA user_version = 86;"
        "INSERT INTO moz_bookmarks (id, type, parent, position, title, dateAdded, lastModified, "
        "guid, syncStatus) VALUES (1, 2, 0, 0, '', 1, 1, 'root________', 1),"
        "(2, 2, 1, 0, 'menu', 1, 1, 'menu________', 1),"
        "(3, 2, 1, 1, 'toolbar', 1, 1, 'toolbar_____', 1),"
        "(4, 2, 1, 2, 'tags', 1, 1, 'tags________', 1),"
        "(5, 2, 1, 3, 'unfiled', 1, 1, 'unfiled_____', 1),"
        "(6, 2, 1, 4, 'mobile', 1, 1, 'mobile______', 1);";
    // sqlite3_exec stops at the first failing statement, and its message is printed from
    // sqlite3_errmsg.
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return ok || Failed("creating the database", path);
}

int MakePlacesPhase(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) {
        return 2;
    }
    BookmarkNode root;
    BenchRun run(&root, 1);
    std::vector<std::string> names, addresses;
    // The Netscape file is loaded before the database is created, so a failed load leaves no
    // database behind. The later Save writes the tree into the prepared database at the same path.
    if (!Load(BrowserType::Firefox, arguments[1], root, run) ||
        !CreatePlaces(arguments[2], arguments[3])) {
        return 1;
    }
    PruneMissing(root, 0, names, addresses);
    if (!Save(BrowserType::FirefoxPlaces, arguments[3], root, run)) {
        return 1;
    }
    PhaseReport().Print(root);
    return 0;
}

// Renames, deletes and adds one link in every `period` links of the tree, the same ones on
// every run.
void ChangeLinks(BookmarkNode& root, int period) {
    // Depth-first walk over folders with an explicit stack. Subfolders are pushed as they are met
    // and processed after the current folder is finished.
    std::vector<BookmarkNode*> folders = {&root};
    int count = 0;
    int added = 0;
    while (!folders.empty()) {
        BookmarkNode* folder = folders.back();
        folders.pop_back();
        BookmarkNode* previous = nullptr;
        for (BookmarkNode* child = folder->FirstChild(); child != nullptr;) {
            if (IsFolderKind(child->Kind())) {
                folders.push_back(child);
            } else if (IsLink(child->Kind()) && ++count % period == 0) {
                child->SetName(child->Name() + " (renamed)");
                // The modification time rises by one together with the rename.
                child->lastModified += 1;
            } else if (IsLink(child->Kind()) && count % period == period / 2) {
                // Removal hands back the next child, and previous stays as it is because it still
                // precedes that child. The new link is appended to this same folder, so the loop
                // meets it later like any other child.
                child = folder->RemoveChildAfter(previous);
                auto fresh = std::make_unique<BookmarkNode>();
                fresh->SetKind(NodeKind::NewLink);
                // added numbers new links across the whole tree, giving each a distinct name and
                // address: "Added 0" with address suffix 0, then 1, and so on.
                fresh->SetName("Added " + std::to_string(added));
                fresh->SetUrl("https://added.example/" + std::to_string(added++));
                folder->AppendChild(std::move(fresh));
                continue;
            }
            previous = child;
            child = child->NextSibling();
        }
    }
}

// Reads a source, changes it (or not) and writes it back; all of it is timed.
int RewritePhase(const std::vector<std::string>& arguments, bool change) {
    // Expects the phase name, a numeric kind and a path; that file is both read and overwritten.
    if (arguments.size() != 3) {
        return 2;
    }
    const BrowserType kind =
        BrowserTypeFromNumber(static_cast<int32_t>(std::strtol(arguments[1].c_str(), nullptr, 10)));
    const std::string& path = arguments[2];
    BookmarkNode root;
    BenchRun run(&root, 1);
    PhaseReport report;
    // Read, change and write are all measured. The read step includes PruneMissing with zero
    // sources, as in the make-bookset and make-places phases.
    const bool ok = report.Time("read", true, [&] {
        if (!Load(kind, path, root, run)) {
            return false;
        }
        std::vector<std::string> names, addresses;
        PruneMissing(root, 0, names, addresses);
        return true;
    }) && report.Time("change", true, [&] {
        if (change) {
            // A period of 300 gives the 1% of links described for the change phase.
            ChangeLinks(root, 300);
        }
        return true;
    }) && report.Time("write", true, [&] { return Save(kind, path, root, run); });
    if (!ok) {
        return 1;
    }
    report.Print(root);
    return 0;
}

}  // namespace

int RunPhase(const std::vector<std::string>& arguments) {
    // Without a phase name there is nothing to run.
    if (arguments.empty()) {
        return 2;
    }
    const std::string_view phase = arguments[0];
    // The program's phases run with the allocator set up as the program sets it at start-up;
    // the reference merger, written as plain C++, with the C library's defaults.
    if (phase != "reference") {
        GrowMemoryInLargeSteps();
    }
    if (phase == "read") {
        return ReadPhase(arguments);
    }
    // merge, prune and write differ only in how far SyncPhase goes and which step is measured
    // first; sync runs every step and measures all of them.
    if (phase == "merge") {
        return SyncPhase(arguments, SyncStep::Merge, SyncStep::Merge);
    }
    if (phase == "prune") {
        return SyncPhase(arguments, SyncStep::Prune, SyncStep::Prune);
    }
    if (phase == "write") {
        return SyncPhase(arguments, SyncStep::Write, SyncStep::Write);
    }
    if (phase == "sync") {
        return SyncPhase(arguments, SyncStep::Write, SyncStep::Merge);
    }
    if (phase == "reference") {
        return ReferencePhase(arguments);
    }
    if (phase == "favorites-rewrite") {
        return FavoritesPhase(arguments, true);
    }
    if (phase == "favorites-copy") {
        return FavoritesPhase(arguments, false);
    }
    if (phase == "favorites-backup") {
        return FavoritesBackupPhase(arguments);
    }
    if (phase == "make-bookset") {
        return MakeBooksetPhase(arguments);
    }
    if (phase == "make-chromium") {
        return MakeChromiumPhase(arguments);
    }
    if (phase == "roundtrip") {
        return RoundTripPhase(arguments);
    }
    if (phase == "make-places") {
        return MakePlacesPhase(arguments);
    }
    if (phase == "rewrite" || phase == "change") {
        return RewritePhase(arguments, phase == "change");
    }
    // An unknown phase name returns 2, as a wrong argument count does in each phase.
    return 2;
}
