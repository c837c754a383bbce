// corvonest_bench: times the bookmark layer on generated files, next to `cat` of the same files.
//
// Every figure comes from a child process: the phases run in a fresh copy of this program
// (RunPhase), the floor in `cat`. Wall times of phases are taken inside the child around the
// measured calls; those of `cat` around the whole process. Peak memory is the child's peak
// resident set as wait4() reports it (ru_maxrss), so it includes whatever the child had to build
// before its measured part (the merged tree, for prune and write).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_phases.h"
#include "bookmarks/browser_type.h"

namespace {

namespace fs = std::filesystem;

// Target for "read one file" on the kTargetSize sets: its best wall time divided by the best time
// of `cat` of the same file must be at most this ratio.
constexpr double kReadTargetRatio = 20.0;
// Bound on the best wall time of either sync row ("sync, no Bookset" and "sync with Bookset") on
// the kTargetSize sets.
constexpr double kSyncTargetMs = 500.0;
// Bound on the peak resident set of the same sync rows; the check is strictly less than, so
// exactly 300 MiB fails.
constexpr double kSyncTargetMiB = 300.0;
// Bound on two favorites-10k rows, "read + rewrite in place" and "write into a fresh folder", each
// divided by the best `cat` of all the folder's files.
constexpr double kFavoritesTargetRatio = 3.0;
// Bound on "Bookmarks file, read + write" divided by "Netscape file, read + write" of the same
// set, both by best wall time.
constexpr double kChromiumTargetRatio = 2.0;
// The sync of three browsers against the reference merger doing the like (ours / reference).
constexpr double kReferenceTargetRatio = 0.6;
// Bound on the best wall time of "back up again, unchanged"; that target also requires the run to
// report own_files of zero.
constexpr double kBackupTargetMs = 1000.0;
// Flat may be this much slower per link and still count as "no slower": run-to-run noise on a
// shared machine is of that order.
constexpr double kFlatNoiseAllowance = 1.10;
// Only the sets "nested-100k" and "flat-100k" are judged against the per-set targets; the
// flat-against-nested comparison uses every size in options.sizes.
constexpr char kTargetSize[] = "100k";
// A phase is not repeated once its runs took this long: phases that write wait for the disk,
// which can take a minute on a slow one.
constexpr int64_t kRepeatBudgetNs = int64_t{60} * 1000000000;

// Path of the running executable, set by main from /proc/self/exe before any measuring; every
// phase child is started from it.
std::string selfPath;

// Monotonic nanoseconds: only differences between two calls mean anything, and they are not
// disturbed by clock changes.
int64_t WallNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// ok holds only when the child exited with status zero; otherwise failure says how it ended.
// wallNs runs from before fork() to after wait4(), and peakRssKiB is ru_maxrss, which Linux
// reports in KiB.
struct ProcessResult {
    bool ok = false;
    std::string failure;
    int64_t wallNs = 0;
    long peakRssKiB = 0;
    std::string output;
};

// Runs `argv` (searched on PATH) in `directory` and waits for it. Its standard output is
// captured with `capture`, thrown away otherwise; standard error stays ours.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& directory,
                         bool capture) {
    // The pointers point into `argv`'s strings, which outlive the execvp call. The const_cast only
    // fits execvp's parameter type.
    ProcessResult result;
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // execvp needs the list ended by a null pointer.
    pointers.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's spare ends out of the executed program. The duplicated
    // standard output is unaffected, since dup2 leaves the new descriptor without that flag.
    if (capture && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.failure = "pipe failed";
        return result;
    }
    // /dev/null is opened only when output is thrown away; with capture this stays -1 and is never
    // closed.
    const int devNull = capture ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);

    // Taken before fork(), so the wall time includes fork, exec and the program's own start-up,
    // which is why `cat` figures include start-up.
    const int64_t start = WallNow();
    const pid_t pid = fork();
    // In the child, a failed chdir or dup2 exits with 126 and a failed execvp with 127. _exit
    // skips the parent's atexit handlers and stdio buffers copied by fork().
    if (pid == 0) {
        if ((!directory.empty() && chdir(directory.c_str()) != 0) ||
            dup2(capture ? pipeFds[1] : devNull, STDOUT_FILENO) < 0) {
            _exit(126);
        }
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    // The parent closes its copy of the write end so that read() returns 0 once the child exits.
    // All output is read before waiting, so a child writing more than the pipe holds cannot block
    // forever.
    if (capture) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t got;
        // EINTR retries the read; any other error ends capture with what was read so far.
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) != 0) {
            if (got > 0) {
                result.output.append(buffer, static_cast<size_t>(got));
            } else if (errno != EINTR) {
                break;
            }
        }
        close(pipeFds[0]);
    }
    if (devNull >= 0) {
        close(devNull);
    }
    // Checked only after the pipe and /dev/null are closed, so a failed fork leaks neither
    // descriptor.
    if (pid < 0) {
        result.failure = "fork failed";
        return result;
    }
    int status = 0;
    rusage usage{};
    // Retries only on EINTR; wait4 also fills `usage` with the child's resource figures.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.wallNs = WallNow() - start;
    result.peakRssKiB = usage.ru_maxrss;
    // A signal is reported before the exit status, because WEXITSTATUS means nothing for a killed
    // child.
    if (WIFSIGNALED(status)) {
        result.failure = "killed by signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        result.failure = "exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        result.ok = true;
    }
    return result;
}

// Splits output on whitespace and keeps words holding '='. The key is the text before the first
// '=' and the value is strtoll of the rest: "time_ns=1500000 links=42" gives {time_ns:1500000,
// links:42}. A non-numeric value gives 0, and a repeated key keeps its last value.
std::map<std::string, int64_t> ParseValues(const std::string& output) {
    std::map<std::string, int64_t> values;
    std::istringstream words(output);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            values[word.substr(0, equals)] = std::strtoll(word.c_str() + equals + 1, nullptr, 10);
        }
    }
    return values;
}

// The figures of one thing measured several times.
struct Measurement {
    // Cleared by a failed run even after successful ones, so one failure turns the whole row into
    // FAILED.
    bool ok = false;
    std::string failure;
    // Wall time of each successful run, in the order made.
    std::vector<double> milliseconds;
    double cpuMs = 0;                       // of the fastest run
    double peakMiB = 0;                     // of the hungriest run
    std::map<std::string, int64_t> values;  // printed by the fastest run

    // Needs at least one run in `milliseconds`; callers consult it only when `ok` is set.
    double Best() const { return *std::min_element(milliseconds.begin(), milliseconds.end()); }
    // For {3, 1, 2, 4}, sorting gives 1, 2, 3, 4 and middle is 2, so the result is (2 + 3) / 2 =
    // 2.5. For three runs it is the second of the sorted ones.
    double Median() const {
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    // A key the fastest run did not print reads as 0.
    int64_t Value(const std::string& key) const {
        auto found = values.find(key);
        return found == values.end() ? 0 : found->second;
    }
    // Best() is taken before the new run is pushed, and only a strictly faster run replaces cpuMs
    // and values, so a tie keeps the earlier run's figures. Peak memory is the maximum over all
    // runs, in MiB.
    void Add(double ms, double cpu, long rssKiB, std::map<std::string, int64_t> printed) {
        if (milliseconds.empty() || ms < Best()) {
            cpuMs = cpu;
            values = std::move(printed);
        }
        milliseconds.push_back(ms);
        peakMiB = std::max(peakMiB, static_cast<double>(rssKiB) / 1024.0);
        ok = true;
    }
};

// Runs a phase of this program once (`argv`: this program, "--phase", the phase's arguments)
// and adds the run to `measurement`; false when it failed, which `measurement` then says.
bool RunPhaseOnce(const std::vector<std::string>& argv, Measurement& measurement) {
    // Leaves no dirty pages of earlier runs for this run's syncs to write out.
    sync();
    // Output is captured because the child reports its figures as key=value words on standard
    // output.
    ProcessResult result = RunProcess(argv, "", true);
    if (!result.ok) {
        measurement.ok = false;
        measurement.failure = result.failure;
        return false;
    }
    std::map<std::string, int64_t> values = ParseValues(result.output);
    // Wall and CPU time come from the child's own time_ns and cpu_ns. operator[] turns a missing
    // key into 0 ms rather than an error.
    const double wallMs = static_cast<double>(values["time_ns"]) / 1e6;
    const double cpuMs = static_cast<double>(values["cpu_ns"]) / 1e6;
    measurement.Add(wallMs, cpuMs, result.peakRssKiB, std::move(values));
    return true;
}

// The child sees "--phase" as its first argument, which main routes to RunPhase with the remaining
// words.
std::vector<std::string> PhaseArgv(const std::vector<std::string>& phase) {
    std::vector<std::string> argv = {selfPath, "--phase"};
    argv.insert(argv.end(), phase.begin(), phase.end());
    return argv;
}

// Runs a phase of this program `reps` times, or fewer once the runs took kRepeatBudgetNs
// together; `beforeEach` prepares each run.
template <typename Prepare>
Measurement MeasurePhase(const std::vector<std::string>& phase, int reps, Prepare beforeEach) {
    Measurement measurement;
    const std::vector<std::string> argv = PhaseArgv(phase);
    const int64_t start = WallNow();
    // The budget is checked before each run, so at least one run happens and the last may overrun
    // it. With reps 5 and 25 s runs, runs start at 0, 25 and 50 s, and the loop stops at 75 s
    // after three.
    for (int rep = 0; rep < reps && WallNow() - start < kRepeatBudgetNs; ++rep) {
        // Preparation runs outside the child, so its cost is not in the phase's own time, but it
        // does count toward the budget.
        beforeEach(rep);
        // Stops at the first failure; the measurement already records it.
        if (!RunPhaseOnce(argv, measurement)) {
            break;
        }
    }
    return measurement;
}

// The plain variant, for phases that need nothing restored between runs.
Measurement MeasurePhase(const std::vector<std::string>& phase, int reps) {
    return MeasurePhase(phase, reps, [](int) {});
}

// `cat` of `files` (relative to `directory`) into /dev/null, in as many processes as the
// argument list needs; the time is their sum, the memory the largest.
Measurement MeasureCat(const std::string& directory, const std::vector<std::string>& files,
                       int reps) {
    // A quarter of ARG_MAX leaves room for the environment. `used` starts at the budget so the
    // first file opens the first batch. A name costs its characters, its NUL and a pointer: with
    // ARG_MAX 2097152 the budget is 524288, and a 20-byte name costs 29 bytes on a 64-bit system,
    // about 18000 names per batch.
    const size_t argumentBudget = static_cast<size_t>(sysconf(_SC_ARG_MAX)) / 4;
    std::vector<std::vector<std::string>> batches;
    size_t used = argumentBudget;
    for (const std::string& file : files) {
        const size_t cost = file.size() + 1 + sizeof(char*);
        // A single name costing more than the whole budget still gets a batch of its own.
        if (used + cost > argumentBudget) {
            batches.push_back({"cat"});
            used = 0;
        }
        batches.back().push_back(file);
        used += cost;
    }
    Measurement measurement;
    // Each repetition runs every batch; the first failing `cat` ends the measurement with ok
    // false. With no files, no process runs and each repetition records 0 ms.
    for (int rep = 0; rep < reps; ++rep) {
        int64_t wall = 0;
        long peak = 0;
        for (const std::vector<std::string>& batch : batches) {
            ProcessResult result = RunProcess(batch, directory, false);
            if (!result.ok) {
                measurement.ok = false;
                measurement.failure = "cat: " + result.failure;
                return measurement;
            }
            wall += result.wallNs;
            peak = std::max(peak, result.peakRssKiB);
        }
        // CPU time is not measured for `cat`, and it prints no values.
        measurement.Add(static_cast<double>(wall) / 1e6, 0, peak, {});
    }
    return measurement;
}

// Link elements in a Netscape bookmark file or a Bookset file. Reads in blocks: a big buffer
// would stay in this process's heap and, copied into every child by fork(), inflate their peak
// memory.
long CountLinks(const std::string& path) {
    // Both markers are searched in every file, whatever its format.
    static constexpr std::string_view kMarkers[] = {"<DT><A", "<link"};
    // Five bytes carried over let the six-byte "<DT><A" be found when a block boundary splits it.
    static constexpr size_t kOverlap = 5;  // a marker's length less one
    std::ifstream file(path, std::ios::binary);
    std::string block;
    size_t carried = 0;  // bytes of the previous block kept in front of this one
    long count = 0;
    char buffer[1 << 16];
    // The final short read fails but leaves gcount() above zero, so its bytes are still searched;
    // the next read gives 0 and ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        block.append(buffer, static_cast<size_t>(file.gcount()));
        for (std::string_view marker : kMarkers) {
            for (size_t at = block.find(marker); at != std::string::npos;
                 at = block.find(marker, at + 1)) {
                // One that lies wholly in the carried bytes was counted with the last block.
                count += at + marker.size() > carried ? 1 : 0;
            }
        }
        // Keeps the last min(size, 5) bytes to prefix the next block.
        carried = std::min(block.size(), kOverlap);
        block.erase(0, block.size() - carried);
    }
    return count;
}

// Relative paths of all regular files below `folder`, in the iterator's order. Any error ends the
// walk and returns what was found so far, without reporting it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            files.push_back(fs::relative(it->path(), folder, error).string());
        }
    }
    return files;
}

struct Row {
    std::string set;
    std::string phase;
    // Zero prints as a dash and excludes the row from the per-link comparison.
    long inputLinks = 0;
    Measurement run;
    // The `cat` floor; rows without one print dashes in the `cat` columns.
    std::optional<Measurement> floor;
};

struct Options {
    std::string data;
    // Defaults to DATA/work when not given.
    std::string work;
    // ParseOptions clamps any given value to at least 1.
    int reps = 5;
    std::vector<std::string> sizes = {"1k", "10k", "100k"};
    bool favorites = true;
};

class Benchmark {
public:
    explicit Benchmark(Options options) : options(std::move(options)) {}

    // Within each size, "nested" runs before "flat". A set runs only when its base.html exists, so
    // missing sizes are reported and skipped rather than failed.
    void Run() {
        for (const std::string& size : options.sizes) {
            for (const char* layout : {"nested", "flat"}) {
                const std::string set = std::string(layout) + "-" + size;
                if (fs::exists(options.data + "/" + set + "/base.html")) {
                    RunBookmarkFiles(set);
                } else {
                    std::fprintf(stderr, "%s: not generated, skipped\n", set.c_str());
                }
            }
        }
        // The favorites folder is measured once, after all sizes, and only when present and not
        // turned off.
        const std::string favorites = options.data + "/favorites-10k";
        if (options.favorites && fs::exists(favorites)) {
            RunFavorites("favorites-10k", favorites);
        }
    }

    void Print() const {
        PrintHeader();
        std::printf(
            "| set | phase | links in | nodes out | runs | best ms | median ms | CPU ms | "
            "peak RSS MiB | cat ms | cat RSS MiB | × cat |\n"
            "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
        // Rows print in the order Report added them.
        for (const Row& row : rows) {
            std::printf("| %s | %s | %s | ", row.set.c_str(), row.phase.c_str(),
                        row.inputLinks > 0 ? std::to_string(row.inputLinks).c_str() : "–");
            if (!row.run.ok) {
                // A failed row shows the failure in the nodes column and fills the rest with empty
                // cells, so the table keeps its column count.
                std::printf("FAILED: %s | | | | | | | | |\n", row.run.failure.c_str());
                continue;
            }
            // "nodes out" sums links, feeds and folders printed by the fastest run; "runs" counts
            // successful runs only.
            std::printf("%lld | %zu | %.1f | %.1f | %.1f | %.1f | ",
                        static_cast<long long>(row.run.Value("links") + row.run.Value("feeds") +
                                               row.run.Value("folders")),
                        row.run.milliseconds.size(), row.run.Best(), row.run.Median(),
                        row.run.cpuMs, row.run.peakMiB);
            if (row.floor && row.floor->ok) {
                // The × cat ratio divides best by best.
                std::printf("%.1f | %.1f | %.1f |\n", row.floor->Best(), row.floor->peakMiB,
                            row.run.Best() / row.floor->Best());
            } else {
                std::printf("– | – | – |\n");
            }
        }
        PrintTargets();
        for (const std::string& note : notes) {
            std::printf("%s\n", note.c_str());
        }
    }

private:
    // Each set works in its own folder under options.work, which is removed at the end.
    void RunBookmarkFiles(const std::string& set) {
        const std::string input = options.data + "/" + set;
        const std::string work = options.work + "/" + set;
        const std::string output = work + "/out";
        fs::create_directories(output);
        const std::string base = input + "/base.html";
        const std::vector<std::string> variants = {
            input + "/firefox-1.html", input + "/firefox-2.html", input + "/firefox-3.html"};
        const std::vector<std::string> outputs = {
            output + "/bookmarks.cbm", output + "/firefox-1.html", output + "/firefox-2.html",
            output + "/firefox-3.html"};
        // The Bookset of the previous synchronisation: the collection before the browsers
        // drifted apart.
        const std::string bookset = work + "/previous.cbm";
        // Builds the previous Bookset from base.html. A failure only adds a note: the phases that
        // name the Bookset still run and fail on their own.
        ProcessResult prepared =
            RunProcess({selfPath, "--phase", "make-bookset", base, bookset}, "", true);
        if (!prepared.ok) {
            notes.push_back("- " + set + ": preparing the Bookset file failed (" +
                            prepared.failure + "); the phases with a Bookset fail too.");
        }
        std::vector<std::string> warm = variants;
        warm.push_back(base);
        // The result is discarded; it reads every input once before any timed run, so the first
        // timed run does not meet them unread.
        MeasureCat("", warm, 1);

        // Input links of the three variants together.
        long variantLinks = 0;
        for (const std::string& variant : variants) {
            variantLinks += CountLinks(variant);
        }
        const long baseLinks = CountLinks(base);
        // Zero when the Bookset could not be made, so the rows using it get no meaningful link
        // count.
        const long booksetLinks = prepared.ok ? CountLinks(bookset) : 0;
        // Takes `files` by value and returns a copy with `more` appended; used to build argument
        // and file lists.
        auto with = [](std::vector<std::string> files, const std::vector<std::string>& more) {
            files.insert(files.end(), more.begin(), more.end());
            return files;
        };
        std::vector<std::string> booksetAndVariants = with({bookset}, variants);

        // The floor of each row is `cat` of the files the phase reads.
        Measure(set, "read one file", baseLinks, {"read", "2", base}, {base});
        Measure(set, "merge three, no Bookset", variantLinks, with({"merge", "-"}, variants),
                variants);
        Measure(set, "merge three into Bookset", booksetLinks + variantLinks,
                with({"merge", bookset}, variants), booksetAndVariants);
        // No floor and no input count, so its `cat` columns and links-in column show dashes.
        Measure(set, "prune (3 sources)", 0, with({"prune", bookset}, variants), {});
        // The files written are removed before each run: a file that already holds what a run
        // would write is left alone, and every run but the first would write nothing.
        Measure(set, "write Bookset + 3 files", 0,
                with(with({"write", bookset}, variants), {output}), outputs, outputs);
        // The sync held against the reference merger is measured in turn with it.
        const std::vector<std::string> browserOutputs(outputs.begin() + 1, outputs.end());
        // The reference row writes only the three browser files, never bookmarks.cbm, so its floor
        // and removed files leave out the first output.
        MeasureTogether(
            set, {{"sync, no Bookset", variantLinks, with(with({"sync", "-"}, variants), {output}),
                   with(variants, outputs), outputs},
                  {"reference merger", variantLinks, with(with({"reference"}, variants), {output}),
                   with(variants, browserOutputs), browserOutputs}});
        Measure(set, "sync with Bookset", booksetLinks + variantLinks,
                with(with({"sync", bookset}, variants), {output}),
                with(booksetAndVariants, outputs), outputs);
        // The Chromium and places rows run after the other rows of the set, and before the work
        // folder is removed.
        RunChromium(set, base, baseLinks, work);
        RunPlaces(set, base, work, baseLinks);
        std::error_code ignored;
        // Errors while removing are ignored; the next set uses a folder of its own.
        fs::remove_all(work, ignored);
    }

    // The same links as a Chromium Bookmarks file and as a Netscape file: each read into an
    // empty tree and written back, the Chromium file over the copy it was read from, as a
    // synchronisation continues the browser's file (written back unchanged, it stays the same).
    void RunChromium(const std::string& set, const std::string& base, long baseLinks,
                     const std::string& work) {
        // Built once from base.html. It stays untouched and is the source every fresh copy is made
        // from.
        const std::string bookmarks = work + "/Bookmarks";
        const std::string copy = work + "/out/Bookmarks";
        ProcessResult prepared =
            RunProcess({selfPath, "--phase", "make-chromium", base, bookmarks}, "", true);
        std::error_code error;
        // The copy in out/ is what the roundtrip and change phases read and overwrite.
        fs::copy_file(bookmarks, copy, fs::copy_options::overwrite_existing, error);
        if (!prepared.ok || error) {
            notes.push_back("- " + set + ": preparing the Bookmarks file failed; its rows fail.");
        }
        // Zero when preparation failed, which also excludes the row from the suspect-reading note.
        const long chromiumLinks = prepared.ok ? CountChromiumLinks(bookmarks) : 0;
        MeasureCat("", {bookmarks}, 1);
        Measure(set, "read Bookmarks file", chromiumLinks,
                {"read", std::to_string(BrowserTypeNumber(BrowserType::Chromium)), bookmarks},
                {bookmarks});
        Measure(set, "Netscape file, read + write", baseLinks,
                {"roundtrip", std::to_string(BrowserTypeNumber(BrowserType::Firefox)), base,
                 work + "/out/roundtrip.html"},
                {base});
        // The floor is `cat` of the original Bookmarks file, which has the same content as the
        // copy read.
        Measure(set, "Bookmarks file, read + write", chromiumLinks,
                {"roundtrip", std::to_string(BrowserTypeNumber(BrowserType::Chromium)), copy, copy},
                {bookmarks});
        // With 1% of the links changed before the write, so that the whole file is written.
        const auto fresh = [&](int) {
            std::error_code ignored;
            fs::copy_file(bookmarks, copy, fs::copy_options::overwrite_existing, ignored);
        };
        // The line is finished by Report with the figures or FAILED.
        std::fprintf(stderr, "%s: Bookmarks file, read, change 1%%, write ...", set.c_str());
        // The braced list evaluates in order, so the phase's runs all finish before its `cat`
        // floor.
        Report({set, "Bookmarks file, read, change 1%, write", chromiumLinks,
                MeasurePhase(
                    {"change", std::to_string(BrowserTypeNumber(BrowserType::Chromium)), copy},
                    options.reps, fresh),
                MeasureCat("", {bookmarks}, options.reps)});
    }

    // The links of a Bookmarks file: its "url" members.
    static long CountChromiumLinks(const std::string& path) {
        // Counts lines containing `"type": "url"` with exactly that spacing. A line holding two
        // such members counts once.
        std::ifstream in(path);
        long links = 0;
        for (std::string line; std::getline(in, line);) {
            links += line.find("\"type\": \"url\"") != std::string::npos ? 1 : 0;
        }
        return links;
    }

    // The same collection as a Netscape file and as Firefox's places database: read, written
    // back unchanged, and written back with 1% of its links changed. Every run starts from a
    // fresh copy of the file or database.
    void RunPlaces(const std::string& set, const std::string& base, const std::string& work,
                   long baseLinks) {
        // Built once and never written by a phase; each run gets a fresh copy of it as
        // places.sqlite.
        const std::string pristine = work + "/pristine.sqlite";
        const std::string places = work + "/places.sqlite";
        const std::string netscape = work + "/bookmarks.html";
        // On failure the set gets no places or Netscape-rewrite rows at all, only a note.
        if (!RunProcess(
                 {selfPath, "--phase", "make-places", base, CORVONEST_PLACES_SCHEMA, pristine}, "",
                 true)
                 .ok) {
            notes.push_back("- " + set + ": preparing the places database failed.");
            return;
        }
        // Restores both the database and the Netscape file before each run, since the rewrite and
        // change phases modify them in place.
        auto fresh = [&](int) {
            std::error_code ignored;
            fs::copy_file(pristine, places, fs::copy_options::overwrite_existing, ignored);
            fs::copy_file(base, netscape, fs::copy_options::overwrite_existing, ignored);
        };
        // Puts both files in place before any measuring.
        fresh(0);
        // Taken from the Netscape file the database was built from, not counted in the database.
        const long placesLinks = baseLinks;
        auto measure = [&](const std::string& phase, std::vector<std::string> arguments,
                           const std::string& file, long links) {
            std::fprintf(stderr, "%s: %s ...", set.c_str(), phase.c_str());
            // The floor `cat`s the file as the last run left it.
            Report({set, phase, links, MeasurePhase(arguments, options.reps, fresh),
                    MeasureCat("", {file}, options.reps)});
        };
        // The browser-type arguments are passed as literal numbers here, where the other rows use
        // BrowserTypeNumber.
        measure("places: read", {"read", "11", places}, places, placesLinks);
        measure("Netscape: read + write back", {"rewrite", "2", netscape}, netscape, baseLinks);
        measure("places: read + write back", {"rewrite", "11", places}, places, placesLinks);
        measure("Netscape: read, change 1%, write", {"change", "2", netscape}, netscape, baseLinks);
        measure("places: read, change 1%, write", {"change", "11", places}, places, placesLinks);
    }

    // A row to measure: a phase of this program, the files its floor `cat`s (none: no floor) and
    // the files removed before each run.
    struct PlannedRow {
        // Row label, also the key that PrintTargets and Find look rows up by.
        std::string phase;
        long inputLinks = 0;
        std::vector<std::string> arguments;
        std::vector<std::string> floorFiles;
        // Removed before each run so a run always writes its files anew.
        std::vector<std::string> removedBefore;
    };

    // A single row, measured as a group of one.
    void Measure(const std::string& set, const std::string& phase, long inputLinks,
                 const std::vector<std::string>& arguments,
                 const std::vector<std::string>& floorFiles,
                 const std::vector<std::string>& removedBefore = {}) {
        MeasureTogether(set, {{phase, inputLinks, arguments, floorFiles, removedBefore}});
    }

    // Measures the rows of `planned` a run of each at a time, in turn: the speed of a shared
    // machine drifts by more than the differences measured, and rows held against each other
    // are then held against runs made at about the same time. Each row's floor follows, its runs
    // of `cat` in a row, as for every other row.
    void MeasureTogether(const std::string& set, const std::vector<PlannedRow>& planned) {
        std::vector<Row> measured;
        // Time used per row, counting sync() and the child process. A row stops taking runs once
        // it reaches kRepeatBudgetNs.
        std::vector<int64_t> spent(planned.size(), 0);
        for (const PlannedRow& plan : planned) {
            measured.push_back({set, plan.phase, plan.inputLinks, {}, std::nullopt});
        }
        // With two rows A and B and 3 reps, the order is A, B, A, B, A, B.
        for (int rep = 0; rep < options.reps; ++rep) {
            for (size_t i = 0; i < planned.size(); ++i) {
                Row& row = measured[i];
                // A row that failed once gets no further runs; the others in the group continue.
                if (!row.run.failure.empty() || spent[i] >= kRepeatBudgetNs) {
                    continue;
                }
                std::error_code ignored;
                for (const std::string& path : planned[i].removedBefore) {
                    fs::remove(path, ignored);
                }
                const int64_t start = WallNow();
                RunPhaseOnce(PhaseArgv(planned[i].arguments), row.run);
                spent[i] += WallNow() - start;
            }
        }
        // Floors are measured only after all phase runs of the group, so output files in a floor
        // hold what the last run wrote.
        for (size_t i = 0; i < planned.size(); ++i) {
            if (!planned[i].floorFiles.empty()) {
                measured[i].floor = MeasureCat("", planned[i].floorFiles, options.reps);
            }
            std::fprintf(stderr, "%s: %s ...", set.c_str(), measured[i].phase.c_str());
            Report(std::move(measured[i]));
        }
    }

    void Report(Row row) {
        // Prints the remainder of the progress line begun before measuring.
        if (row.run.ok) {
            std::fprintf(stderr, " %.1f ms, %.1f MiB\n", row.run.Best(), row.run.peakMiB);
            // Duplicates merge, so a read gives a few nodes fewer than it read links, never
            // many: a reader that loses links would look fast.
            const int64_t nodes = row.run.Value("links") + row.run.Value("feeds");
            // Applies only to phases whose name begins with "read", and flags fewer than 90% of
            // the input. With 1000 links read, 899 nodes gives 8990 < 9000 and is flagged; 900
            // gives 9000 and is not.
            if (row.phase.rfind("read", 0) == 0 && nodes * 10 < row.inputLinks * 9) {
                notes.push_back("- " + row.set + ", " + row.phase + ": only " +
                                std::to_string(nodes) + " links in the tree for " +
                                std::to_string(row.inputLinks) + " read; figures suspect.");
            }
        } else {
            std::fprintf(stderr, " FAILED: %s\n", row.run.failure.c_str());
        }
        // Failed rows are kept too, so the table shows them.
        rows.push_back(std::move(row));
    }

    void RunFavorites(const std::string& set, const std::string& source) {
        const std::string work = options.work + "/" + set;
        const std::string inPlace = work + "/in-place";
        const std::string fresh = work + "/fresh";
        std::error_code error;
        // Starts from an empty work folder. fs::copy sets or clears `error`, so the check below
        // reflects the copy.
        fs::remove_all(work, error);
        fs::create_directories(work, error);
        fs::copy(source, inPlace, fs::copy_options::recursive, error);
        if (error) {
            notes.push_back("- " + set + ": copying the folder failed: " + error.message());
            return;
        }
        const std::vector<std::string> files = FilesBelow(inPlace);
        // One shortcut per file; used as the row's input count.
        const long shortcuts = static_cast<long>(files.size());
        MeasureCat(inPlace, files, 1);
        // The same folder and file list for every floor; rows after the rewrite `cat` the
        // rewritten files.
        auto floor = [&] { return MeasureCat(inPlace, files, options.reps); };

        std::fprintf(stderr, "%s: read ...", set.c_str());
        Report(
            {set, "read", shortcuts, MeasurePhase({"read", "1", inPlace}, options.reps), floor()});
        std::fprintf(stderr, "%s: read + rewrite in place ...", set.c_str());
        // Rewrites the in-place copy, which the later rows then read.
        Report({set, "read + rewrite in place", shortcuts,
                MeasurePhase({"favorites-rewrite", inPlace}, options.reps), floor()});
        // The folder is walked again and compared with the first walk's file count.
        if (FilesBelow(inPlace).size() != files.size()) {
            notes.push_back("- " + set + ": rewriting in place changed the number of files from " +
                            std::to_string(files.size()) + " to " +
                            std::to_string(FilesBelow(inPlace).size()) + ".");
        }
        std::fprintf(stderr, "%s: write into a fresh folder ...", set.c_str());
        // Each run writes into an empty folder made anew.
        Report({set, "write into a fresh folder", shortcuts,
                MeasurePhase({"favorites-copy", inPlace, fresh}, options.reps,
                             [&](int) {
                                 std::error_code ignored;
                                 fs::remove_all(fresh, ignored);
                                 fs::create_directory(fresh, ignored);
                             }),
                floor()});
        const std::string backups = work + "/backups";
        // Both backup rows start every run without a backups folder.
        auto emptyBackups = [&](int) {
            std::error_code ignored;
            fs::remove_all(backups, ignored);
        };
        std::fprintf(stderr, "%s: back up, first generation ...", set.c_str());
        Report({set, "back up, first generation", shortcuts,
                MeasurePhase({"favorites-backup", "first", inPlace, backups}, options.reps,
                             emptyBackups),
                floor()});
        std::fprintf(stderr, "%s: back up again, unchanged ...", set.c_str());
        Report({set, "back up again, unchanged", shortcuts,
                MeasurePhase({"favorites-backup", "again", inPlace, backups}, options.reps,
                             emptyBackups),
                floor()});
        fs::remove_all(work, error);
    }

    // Returns the first successful row with that set and phase. A failed row is skipped, so its
    // target prints "not measured" or is left out.
    const Row* Find(const std::string& set, const std::string& phase) const {
        for (const Row& row : rows) {
            if (row.set == set && row.phase == phase && row.run.ok) {
                return &row;
            }
        }
        return nullptr;
    }

    // Bold markup for the Markdown report.
    static const char* Verdict(bool pass) { return pass ? "**pass**" : "**FAIL**"; }

    void PrintTargets() const {
        std::printf("\nTargets (best of %d runs):\n\n", options.reps);
        const std::string nested = std::string("nested-") + kTargetSize;
        const std::string flat = std::string("flat-") + kTargetSize;
        for (const std::string& set : {nested, flat}) {
            const Row* read = Find(set, "read one file");
            // Requires a successful floor, since the ratio divides by its best time.
            if (read != nullptr && read->floor && read->floor->ok) {
                const double ratio = read->run.Best() / read->floor->Best();
                std::printf(
                    "- %s, read one file within %.0f× cat: %.1f ms = %.1f× cat "
                    "(%.1f ms): %s\n",
                    set.c_str(), kReadTargetRatio, read->run.Best(), ratio, read->floor->Best(),
                    Verdict(ratio <= kReadTargetRatio));
            } else {
                std::printf("- %s, read one file: not measured\n", set.c_str());
            }
        }
        for (const std::string& set : {nested, flat}) {
            for (const char* phase : {"sync, no Bookset", "sync with Bookset"}) {
                const Row* sync = Find(set, phase);
                if (sync == nullptr) {
                    std::printf("- %s, %s: not measured\n", set.c_str(), phase);
                    continue;
                }
                auto milliseconds = [&](const char* key) {
                    return static_cast<double>(sync->run.Value(key)) / 1e6;
                };
                // The reads figure sums bookset_ns, settle_ns and variants_ns from the fastest
                // run; time passes on ≤, memory only below the bound.
                std::printf(
                    "- %s, %s (read, merge, prune, four writes) within %.0f ms and "
                    "under %.0f MiB: %.1f ms (reads %.1f, prune %.1f, writes %.1f): %s; "
                    "%.1f MiB: %s\n",
                    set.c_str(), phase, kSyncTargetMs, kSyncTargetMiB, sync->run.Best(),
                    milliseconds("bookset_ns") + milliseconds("settle_ns") +
                        milliseconds("variants_ns"),
                    milliseconds("prune_ns"), milliseconds("write_ns"),
                    Verdict(sync->run.Best() <= kSyncTargetMs), sync->run.peakMiB,
                    Verdict(sync->run.peakMiB < kSyncTargetMiB));
            }
        }
        for (const std::string& set : {nested, flat}) {
            const Row* sync = Find(set, "sync, no Bookset");
            const Row* reference = Find(set, "reference merger");
            if (sync == nullptr || reference == nullptr) {
                std::printf("- %s, sync against the reference merger: not measured\n", set.c_str());
                continue;
            }
            // Example: 300 ms against 600 ms gives 0.50, which passes since it is at most 0.6.
            const double ratio = sync->run.Best() / reference->run.Best();
            std::printf(
                "- %s, sync, no Bookset, within %.1f× the reference merger's time (ours / "
                "reference, best wall times): %.1f ms against %.1f ms = %.2f× (CPU %.1f against "
                "%.1f ms = %.2f×; peak RSS %.1f against %.1f MiB): %s\n",
                set.c_str(), kReferenceTargetRatio, sync->run.Best(), reference->run.Best(), ratio,
                sync->run.cpuMs, reference->run.cpuMs, sync->run.cpuMs / reference->run.cpuMs,
                sync->run.peakMiB, reference->run.peakMiB, Verdict(ratio <= kReferenceTargetRatio));
        }
        for (const std::string& size : options.sizes) {
            for (const char* phase :
                 {"read one file", "merge three into Bookset", "sync, no Bookset"}) {
                const Row* nestedRow = Find("nested-" + size, phase);
                const Row* flatRow = Find("flat-" + size, phase);
                // Skipped silently when either layout is missing or has no input count, to avoid
                // dividing by zero links.
                if (nestedRow == nullptr || flatRow == nullptr || nestedRow->inputLinks == 0 ||
                    flatRow->inputLinks == 0) {
                    continue;
                }
                // CPU time decides: on a shared machine the wall time of one layout can catch
                // a busy moment that the other missed.
                auto perLink = [](const Row& row, double ms) { return ms * 1e3 / row.inputLinks; };
                const double nestedCpu = perLink(*nestedRow, nestedRow->run.cpuMs);
                const double flatCpu = perLink(*flatRow, flatRow->run.cpuMs);
                std::printf(
                    "- %s, %s, flat no slower per link than nested (CPU time, %.0f%% "
                    "allowance for noise): flat %.2f µs, nested %.2f µs per link "
                    "(wall %.2f and %.2f): %s\n",
                    size.c_str(), phase, (kFlatNoiseAllowance - 1) * 100, flatCpu, nestedCpu,
                    perLink(*flatRow, flatRow->run.Best()),
                    perLink(*nestedRow, nestedRow->run.Best()),
                    Verdict(flatCpu <= nestedCpu * kFlatNoiseAllowance));
            }
        }
        for (const std::string& set : {nested, flat}) {
            const Row* netscape = Find(set, "Netscape file, read + write");
            const Row* chromium = Find(set, "Bookmarks file, read + write");
            if (netscape == nullptr || chromium == nullptr) {
                std::printf("- %s, Bookmarks file read + write: not measured\n", set.c_str());
                continue;
            }
            auto milliseconds = [](const Row& row, const char* key) {
                return static_cast<double>(row.run.Value(key)) / 1e6;
            };
            // The read and write parts shown come from read_ns and write_ns of each row's fastest
            // run.
            const double ratio = chromium->run.Best() / netscape->run.Best();
            std::printf(
                "- %s, Bookmarks file read + write within %.0f× the same links as a Netscape "
                "file: %.1f ms (read %.1f, write %.1f) against %.1f ms (read %.1f, write %.1f) "
                "= %.2f×: %s\n",
                set.c_str(), kChromiumTargetRatio, chromium->run.Best(),
                milliseconds(*chromium, "read_ns"), milliseconds(*chromium, "write_ns"),
                netscape->run.Best(), milliseconds(*netscape, "read_ns"),
                milliseconds(*netscape, "write_ns"), ratio, Verdict(ratio <= kChromiumTargetRatio));
        }
        const Row* favorites = Find("favorites-10k", "read + rewrite in place");
        if (favorites != nullptr && favorites->floor && favorites->floor->ok) {
            const double ratio = favorites->run.Best() / favorites->floor->Best();
            std::printf(
                "- favorites-10k, read + rewrite in place within %.0f× cat of all its "
                "files: %.1f ms (read %.1f, write %.1f) = %.1f× cat (%.1f ms): %s\n",
                kFavoritesTargetRatio, favorites->run.Best(),
                static_cast<double>(favorites->run.Value("read_ns")) / 1e6,
                static_cast<double>(favorites->run.Value("write_ns")) / 1e6, ratio,
                favorites->floor->Best(), Verdict(ratio <= kFavoritesTargetRatio));
        }
        const Row* fresh = Find("favorites-10k", "write into a fresh folder");
        if (fresh != nullptr && fresh->floor && fresh->floor->ok) {
            const double ratio = fresh->run.Best() / fresh->floor->Best();
            std::printf(
                "- favorites-10k, write into a fresh folder within %.0f× cat of all its files: "
                "%.1f ms = %.1f× cat (%.1f ms): %s\n",
                kFavoritesTargetRatio, fresh->run.Best(), ratio, fresh->floor->Best(),
                Verdict(ratio <= kFavoritesTargetRatio));
        }
        const Row* again = Find("favorites-10k", "back up again, unchanged");
        // No floor is needed here; both verdicts use the fastest run's values.
        if (again != nullptr) {
            const int64_t ownFiles = again->run.Value("own_files");
            std::printf(
                "- favorites-10k, back up an unchanged folder within %.0f ms with no file of its "
                "own: %.1f ms: %s; %lld of %lld files of its own (%lld bytes): %s\n",
                kBackupTargetMs, again->run.Best(), Verdict(again->run.Best() <= kBackupTargetMs),
                static_cast<long long>(ownFiles), static_cast<long long>(again->run.Value("files")),
                static_cast<long long>(again->run.Value("own_bytes")), Verdict(ownFiles == 0));
        }
        std::printf("\n");
    }

    void PrintHeader() const {
        char date[32];
        const time_t now = time(nullptr);
        // Local date of printing, not of the start.
        strftime(date, sizeof date, "%Y-%m-%d", localtime(&now));
        std::string cpu = "unknown CPU";
        std::ifstream cpuInfo("/proc/cpuinfo");
        for (std::string line; std::getline(cpuInfo, line);) {
            // Takes the text after ": " on the first "model name" line; it stays "unknown CPU" if
            // none is found.
            if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
                cpu = line.substr(line.find(':') + 2);
                break;
            }
        }
        // Five runs of `cat /dev/null` give the start-up cost and baseline memory contained in
        // every `cat` figure.
        const Measurement start = MeasureCat("", {"/dev/null"}, 5);
        std::printf(
            "Corvonest bookmark benchmark, %s; nproc %ld, %s; load average %s at the "
            "start, %s at the end; best of %d runs.\n\n"
            "Wall and CPU times of a phase are taken inside its child process; those of "
            "`cat` around the process, start-up included (`cat /dev/null`: %.1f ms). Peak "
            "RSS is the child's ru_maxrss from wait4(), for `cat /dev/null` %.1f MiB.\n\n",
            date, sysconf(_SC_NPROCESSORS_ONLN), cpu.c_str(), loadAtStart.c_str(),
            LoadAverage().c_str(), options.reps, start.ok ? start.Best() : 0.0,
            start.ok ? start.peakMiB : 0.0);
    }

    // The first three fields of /proc/loadavg, the 1-, 5- and 15-minute averages.
    static std::string LoadAverage() {
        std::ifstream file("/proc/loadavg");
        std::string one, five, fifteen;
        file >> one >> five >> fifteen;
        return one + " " + five + " " + fifteen;
    }

    Options options;
    // Initialised when Benchmark is constructed, before Run; the end figure is read when the
    // header prints, after all measuring.
    std::string loadAtStart = LoadAverage();
    std::vector<Row> rows;
    std::vector<std::string> notes;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--reps" && i + 1 < argc) {
            // atoi gives 0 for non-numeric text, which becomes 1.
            options.reps = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--work" && i + 1 < argc) {
            options.work = argv[++i];
        } else if (argument == "--sizes" && i + 1 < argc) {
            // A given list replaces the defaults; it is split on commas and each piece is kept as
            // it is.
            options.sizes.clear();
            std::istringstream sizes(argv[++i]);
            for (std::string size; std::getline(sizes, size, ',');) {
                options.sizes.push_back(size);
            }
        } else if (argument == "--no-favorites") {
            options.favorites = false;
        } else if (!argument.empty() && argument[0] != '-' && options.data.empty()) {
            options.data = argument;
        } else {
            return false;
        }
    }
    if (options.work.empty()) {
        options.work = options.data + "/work";
    }
    // Without a data folder the usage is printed.
    return !options.data.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before option parsing: a child started by RunProcess runs only the named phase, and
    // its return value becomes the exit status the parent checks.
    if (argc >= 2 && std::strcmp(argv[1], "--phase") == 0) {
        return RunPhase(std::vector<std::string>(argv + 2, argv + argc));
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s DATA_FOLDER [--reps N] [--sizes 1k,10k,100k] [--work FOLDER] "
                     "[--no-favorites]\n"
                     "DATA_FOLDER holds what corvonest_bench_gen wrote; the files written go to\n"
                     "FOLDER (DATA_FOLDER/work by default) and are removed afterwards.\n",
                     argv[0]);
        // Usage errors exit with 2, other start-up errors with 1.
        return 2;
    }
    std::error_code error;
    // /proc/self/exe names this binary even when started through a relative path or PATH, so
    // children run the same program.
    selfPath = fs::read_symlink("/proc/self/exe", error).string();
    if (error) {
        std::fprintf(stderr, "cannot find this program: %s\n", error.message().c_str());
        return 1;
    }
    Benchmark benchmark(std::move(options));
    // All measuring comes first; nothing goes to standard output until Print, while progress goes
    // to standard error as it runs.
    benchmark.Run();
    benchmark.Print();
    return 0;
}
