// Tests of the file helpers: reads that never block, atomic writes that never lose the previous
// file, the cleanup of what a killed writer left, folder listing.
#include "platform/file_system.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/blocking_guard.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Permission bits of the path itself, without following a link; 0 when lstat fails.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Sets both the access time and the modification time to `when`, split into whole seconds and the
// nanosecond remainder (1.5 s after the epoch gives tv_sec 1 and tv_nsec 500000000).
// AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target.
void SetModifiedTime(const std::string& path, Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds.count();
    times[0].tv_nsec = times[1].tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A Unix socket bound at `path`; closed with the object.
class BoundSocket {
public:
    // The zeroed address keeps sun_path NUL-terminated, because at most its size minus one bytes
    // are copied. Bound() is false when either socket or bind fails.
    explicit BoundSocket(const std::string& path) : fd(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket() { close(fd); }
    bool Bound() const { return bound; }

private:
    int fd;
    bool bound = false;
};

// Nine paths: a fifo, a socket, a link to the fifo, two devices, a folder and a missing name must
// all be refused by each of the three readers; only the regular file and a link to it are read.
TEST(FileSystemTest, ReadWholeFileRefusesAnythingButARegularFileWithoutBlocking) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    BoundSocket socket(folder / "socket");
    ASSERT_TRUE(socket.Bound());
    ASSERT_EQ(symlink((folder / "fifo").c_str(), (folder / "to-fifo").c_str()), 0);
    CreateFolder(folder / "folder");
    folder.Write("real", "text");
    ASSERT_EQ(symlink((folder / "real").c_str(), (folder / "to-real").c_str()), 0);

    struct Case {
        std::string path;
        bool read;
    } const kCases[] = {
        {folder / "fifo", false},    {folder / "socket", false}, {folder / "to-fifo", false},
        {"/dev/zero", false},        {"/dev/null", false},       {folder / "folder", false},
        {folder / "missing", false}, {folder / "real", true},    {folder / "to-real", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        // Starts as "stale" so that a refusal is seen to clear the output.
        std::string content = "stale";
        bool read = false;
        // The assertion fails if the read does not return; the fifo is the path the guard is given
        // in every case.
        ASSERT_TRUE(FinishesWithoutBlocking(folder / "fifo",
                                            [&] { read = ReadWholeFile(c.path, content); }));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(content, c.read ? "text" : "");

        std::string pieces;
        ASSERT_TRUE(FinishesWithoutBlocking(folder / "fifo", [&] {
            read = ReadFileInPieces(c.path, [&](std::string_view piece) {
                pieces += piece;
                return true;
            });
        }));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(pieces, c.read ? "text" : "");

        // FileReader::Read returns -1 when the reader is not open, so a negative count must match
        // exactly the refused cases.
        char asked[100];
        ptrdiff_t count = -1;
        ASSERT_TRUE(FinishesWithoutBlocking(folder / "fifo", [&] {
            FileReader reader(c.path);
            read = reader.IsOpen();
            count = reader.Read(asked, sizeof asked);
        }));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(c.read ? std::string(asked, static_cast<size_t>(count)) : "",
                  c.read ? "text" : "");
        EXPECT_EQ(count < 0, !c.read);
    }
}

TEST(FileSystemTest, FileReaderReadsAsFarAsAskedUpToTheLimit) {
    TempFolder folder;
    const std::string path = folder.Write("file", "0123456789");
    {
        FileReader reader(path);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.SizeWhenOpened(), 10u);
        std::string out;
        char room[5];
        // Reads of 3, 0 and 4 bytes give bytes 0 to 6; asking 5 at offset 7 gets only the 3 left,
        // and asking again at the end gets 0. Together they rebuild all ten bytes.
        for (const auto& [asked, got] : {std::pair{3, 3}, {0, 0}, {4, 4}, {5, 3}, {5, 0}}) {
            ASSERT_EQ(reader.Read(room, static_cast<size_t>(asked)), got) << "asked " << asked;
            out.append(room, static_cast<size_t>(got));
        }
        EXPECT_EQ(out, "0123456789");
    }
    // A limit of 9 under a 10-byte file refuses it at open.
    EXPECT_FALSE(FileReader(path, 9).IsOpen());
    // A reader that never opened returns -1, even for a read of zero bytes.
    EXPECT_EQ(FileReader(folder / "missing").Read(nullptr, 0), -1);
    {
        // A file that grows past the limit once opened fails the read that goes past it.
        FileReader reader(path, 12);
        ASSERT_TRUE(reader.IsOpen());
        char room[8];
        // Eight of the ten bytes are read; once the file holds 16 bytes, the next 8 would end at
        // byte 16, past the limit of 12, so the read returns -1.
        ASSERT_EQ(reader.Read(room, sizeof room), 8);
        folder.Write("file", "0123456789abcdef");
        EXPECT_EQ(reader.Read(room, sizeof room), -1);
    }
}

TEST(FileSystemTest, ReadFileInPiecesHandsOverEveryByteInOrderAndStopsWhenAsked) {
    TempFolder folder;
    std::string text;
    // Numbers joined by spaces until the text passes 300 KiB, so it cannot arrive in a single
    // piece.
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        text += std::to_string(i) + ' ';
    }
    const std::string path = folder.Write("long", text);
    std::string joined;
    int pieces = 0;
    EXPECT_TRUE(ReadFileInPieces(path, [&](std::string_view piece) {
        joined += piece;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(joined, text);
    EXPECT_GT(pieces, 1) << "never held whole";

    pieces = 0;
    // The callback returns true for the first piece (pieces becomes 1) and false for the second
    // (pieces becomes 2), so reading stops there and the result is false.
    EXPECT_FALSE(ReadFileInPieces(path, [&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2) << "nothing more after a refusal";
    // The limit is inclusive: one byte under the size fails and exactly the size succeeds.
    EXPECT_FALSE(ReadFileInPieces(
        path, [](std::string_view) { return true; }, text.size() - 1));
    EXPECT_TRUE(ReadFileInPieces(
        path, [](std::string_view) { return true; }, text.size()));
}

TEST(FileSystemTest, ReadWholeFileRefusesAFileOverTheLimitUnread) {
    TempFolder folder;
    const std::string path = folder.Write("big", "0123456789");
    std::string content;
    // A limit equal to the size is allowed; one under it refuses the file and empties the output.
    EXPECT_TRUE(ReadWholeFile(path, content, 10));
    EXPECT_EQ(content, "0123456789");
    EXPECT_FALSE(ReadWholeFile(path, content, 9));
    EXPECT_EQ(content, "");

    // A sparse file larger than the limit is refused without a byte of it being read.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxFileBytes) + 1), 0);
    // The file is made sparse at kMaxFileBytes plus one, which uses no disk. The string's small
    // capacity and a peak memory growth under 64 MiB (ru_maxrss counts kilobytes on Linux) show
    // that the size was refused before any buffer was reserved.
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(ReadWholeFile(path, content));
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(content.capacity(), 1024u);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
}

TEST(FileSystemTest, ReadWholeFileReadsFilesOfAnySizeAndThoseThatTellNone) {
    TempFolder folder;
    // Sizes around the room a read starts with and grows by.
    for (const size_t size : {0, 1, 65535, 65536, 65537, 300001}) {
        SCOPED_TRACE(size);
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // i * 7 % 251 puts NUL and high bytes into the file without a short repeat.
            // EXPECT_TRUE on the comparison keeps strings of up to 300001 bytes out of a failure
            // message.
            text[i] = static_cast<char>(i * 7 % 251);
        }
        const std::string path = folder.Write("file" + std::to_string(size), text);
        std::string content = "left from before";
        ASSERT_TRUE(ReadWholeFile(path, content));
        EXPECT_TRUE(content == text);
    }
    // Files of /proc tell a size of 0 and hold more: they are read to their end, within the limit.
    std::string maps;
    // The map must be read to its end, a final newline included, and a limit of 100 bytes must
    // refuse it.
    ASSERT_TRUE(ReadWholeFile("/proc/self/maps", maps));
    EXPECT_NE(maps.find("[stack]"), std::string::npos);
    EXPECT_EQ(maps.back(), '\n');
    EXPECT_FALSE(ReadWholeFile("/proc/self/maps", maps, 100));
    EXPECT_EQ(maps, "");
}

TEST(FileSystemTest, CopyFileAtomicallyCopiesOnlyARegularFileWithinTheLimit) {
    TempFolder folder;
    std::string content;
    // 100000 bytes of i * 7 cut to char, covering every byte value.
    for (int i = 0; i < 100000; ++i) {
        content += static_cast<char>(i * 7);
    }
    const std::string source = folder.Write("source", content);
    const std::string target = folder.Write("target", "previous");
    ASSERT_TRUE(CopyFileAtomically(source, target));
    EXPECT_EQ(folder.Read("target"), content);

    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // A fifo source, a limit one byte under the source's size and a missing source must each fail;
    // the target keeps the earlier copy and no temporary is left next to it.
    EXPECT_FALSE(CopyFileAtomically(folder / "fifo", target));
    EXPECT_FALSE(CopyFileAtomically(source, target, content.size() - 1));
    EXPECT_FALSE(CopyFileAtomically(folder / "missing", target));
    EXPECT_EQ(folder.Read("target"), content) << "a failed copy leaves the target as it was";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fifo", "source", "target"}));
}

TEST(FileSystemTest, WriteFileAtomicallyLeavesSpecialFilesAlone) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    CreateFolder(folder / "folder");
    // A fifo and a folder at the target path make the write fail, and both stay as they were with
    // nothing added beside them.
    EXPECT_FALSE(WriteFileAtomically(folder / "fifo", "x"));
    EXPECT_FALSE(WriteFileAtomically(folder / "folder", "x"));
    struct stat info;
    ASSERT_EQ(lstat((folder / "fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fifo", "folder"}));
}

TEST(FileSystemTest, StaleTemporariesOfTheProgramGoAndNothingElse) {
    TempFolder folder;
    const auto start = Clock::now();
    const auto old = start - 1h;
    // A name counts as a temporary only when it is ".corvonest-" plus six letters or digits, older
    // than the cutoff, and within the requested depth outside hidden folders. With depth 1, three
    // of these entries are removed.
    struct Entry {
        std::string name;
        bool folder;
        Clock::time_point changed;
        bool removed;
    } const kEntries[] = {
        {".corvonest-Ab9xYz", false, old, true},
        {".corvonest-000000", true, old, true},  // a staging folder, with content below
        {"sub/.corvonest-qwerty", false, old, true},
        {".corvonest-fresh1", false, start + 1h, false},  // written during this run
        {".corvonest-Ab9xY", false, old, false},          // names of other lengths or letters
        {".corvonest-Ab9xYzz", false, old, false},
        {".corvonest-Ab9x.z", false, old, false},
        {"corvonest-Ab9xYz", false, old, false},
        {".corvonest.key.Ab9xYz", false, old, false},
        {"sub/deeper/.corvonest-qwerty", false, old, false},  // below the depth asked for
        {".hidden/.corvonest-qwerty", false, old, false},     // hidden folders are not searched
    };
    for (const Entry& entry : kEntries) {
        if (entry.folder) {
            // Folder entries get content two levels down, so removing them must take everything
            // below.
            folder.Write(entry.name + "/inner/file", "x");
        } else {
            folder.Write(entry.name, "x");
        }
    }
    // A link named like a temporary, old and pointing at "/", must be left in place.
    ASSERT_EQ(symlink("/", (folder / ".corvonest-linkss").c_str()), 0);
    SetModifiedTime(folder / ".corvonest-linkss", old);
    // Times are set only after every write, because creating content inside a folder updates that
    // folder's modification time.
    for (const Entry& entry : kEntries) {
        SetModifiedTime(folder / entry.name, entry.changed);
    }

    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), start, 1), 3);
    for (const Entry& entry : kEntries) {
        EXPECT_EQ(PathExists(folder / entry.name), !entry.removed) << entry.name;
    }
    EXPECT_TRUE(PathExists(folder / ".corvonest-linkss"));
    // Depth 2 reaches "sub/deeper" and removes the one entry left there.
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), start, 2), 1) << "one level deeper";
}

TEST(FileSystemTest, TemporariesOfAWriterKilledMidWriteGoAtTheNextCleanup) {
    TempFolder folder;
    const std::string target = folder.Write("bookmarks.html", "previous");
    {
        // The kernel kills the writer at the file-size limit, half-way through the new file.
        ChildProcess writer([&] {
            // The child writes 100000 bytes under a 4096-byte file-size limit; with SIGXFSZ left
            // at its default, the kernel kills it part-way through the write.
            rlimit limited{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limited);
            WriteFileAtomically(target, std::string(100000, 'x'));
            return 'w';
        });
        // An answer of 0 is what the test takes as the child having died without answering 'w'.
        EXPECT_EQ(writer.Answer(), 0) << "the writer did not die";
    }
    EXPECT_EQ(folder.Read("bookmarks.html"), "previous");
    // The target and the killed writer's temporary file.
    ASSERT_EQ(folder.Names().size(), 2u) << "the temporary file is left behind";

    // A staging folder of a live process is in use, whatever its age.
    ChildProcess stager([&] {
        // Kept for the rest of the child's life, which ends by SIGKILL.
        auto* staging = new StagingFolder(folder.Path());
        // The staging folder is leaked on purpose so its destructor never runs, and the child
        // stays alive until Kill.
        WriteFileAtomically(JoinPath(staging->Path(), "copy"), "x");
        return staging->Path().empty() ? 'n' : 'y';
    });
    ASSERT_EQ(stager.Answer(), 'y');
    ASSERT_EQ(folder.Names().size(), 3u);

    // A cutoff one second ahead makes every entry old enough, so only a live owner can keep a
    // temporary in place.
    const auto later = Clock::now() + 1s;
    // Only the dead writer's file goes; the live child's staging folder stays until the child is
    // killed, and then it goes too.
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), later), 1);
    EXPECT_EQ(folder.Names().size(), 2u) << "only the killed writer's file went";
    stager.Kill();
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), later), 1);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"bookmarks.html"});
    EXPECT_EQ(folder.Read("bookmarks.html"), "previous");
}

TEST(FileSystemTest, StagingFolderGoesWithItsContentUnlessRenamedAway) {
    TempFolder folder;
    {
        // Leaving this scope removes the staging folder and all of its content, except what has
        // been renamed out of it.
        StagingFolder staging(folder.Path());
        ASSERT_FALSE(staging.Path().empty());
        // folder.Write takes a name relative to the test folder, hence the staging folder's own
        // name.
        folder.Write(FileNameOf(staging.Path()).data() + std::string("/copy/a.url"), "a");
        EXPECT_TRUE(RenameToFreeName(JoinPath(staging.Path(), "copy"), folder / "done"));
        folder.Write(FileNameOf(staging.Path()).data() + std::string("/rest/b.url"), "b");
        CreateFolder(folder / "taken");
        // RenameToFreeName refuses a name that is already taken, so "rest" goes with the staging
        // folder.
        EXPECT_FALSE(RenameToFreeName(JoinPath(staging.Path(), "rest"), folder / "taken"));
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"done", "taken"}));
    EXPECT_EQ(folder.Read("done/a.url"), "a");
}

TEST(FileSystemTest, WriteFileAtomicallyReplacesAndKeepsMode) {
    TempFolder folder;
    std::string path = folder.Write("file", "old");
    // The 0444 file is replaced by a 0644 one: write permission is added for the owner only.
    chmod(path.c_str(), 0444);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(folder.Read("file"), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(path), 0644u) << "made writable by its owner, nothing more";

    // A new file gets 0644 under a umask of 022, and no temporary is left behind.
    mode_t previous = umask(022);
    ASSERT_TRUE(WriteFileAtomically(folder / "fresh", "x"));
    umask(previous);
    EXPECT_EQ(ModeOf(folder / "fresh"), 0644u);
    EXPECT_EQ(ListFolderEntries(folder.Path()).size(), 2u) << "no temporary file is left";
}

// The file at `path` and when it was last written; a write of any kind changes it.
std::pair<ino_t, int64_t> WriteMarkOf(const std::string& path) {
    // Inode number and modification time in nanoseconds (5 s and 3 ns gives 5000000003), or {0, 0}
    // when missing. A rename over the path changes the inode, and a write in place changes the
    // time.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return {0, 0};
    }
    return {info.st_ino, int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

TEST(FileSystemTest, WriteFileAtomicallyLeavesAFileThatHoldsTheContentUntouched) {
    TempFolder folder;
    const std::string path = folder.Write("file", "same");
    chmod(path.c_str(), 0444);
    SetModifiedTime(path, Clock::now() - 1h);
    const auto mark = WriteMarkOf(path);
    // Identical content writes nothing: inode, time and the read-only mode all stay.
    ASSERT_TRUE(WriteFileAtomically(path, "same"));
    EXPECT_EQ(WriteMarkOf(path), mark);
    EXPECT_EQ(ModeOf(path), 0444u);

    // A longer content that starts the same, and one of the same length, are written.
    for (const char* content : {"same but longer", "SAME"}) {
        ASSERT_TRUE(WriteFileAtomically(path, content));
        EXPECT_EQ(folder.Read("file"), content);
        EXPECT_NE(WriteMarkOf(path), mark);
    }
    // A symbolic link to a file holding it is still replaced by a file of its own.
    folder.Write("target", "linked");
    ASSERT_EQ(symlink("target", (folder / "link").c_str()), 0);
    // Content the link's target already holds is still written, and the link becomes a regular
    // file.
    ASSERT_TRUE(WriteFileAtomically(folder / "link", "linked"));
    EXPECT_TRUE(IsRealFile(folder / "link"));
}

TEST(FileSystemTest, FileReplacementWritesOnlyWhenThePiecesDifferFromTheFile) {
    // Larger than a read buffer, so that matching and copying go on over several reads.
    std::string old(150000, 'x');
    for (size_t i = 0; i < old.size(); i += 7) {
        old[i] = static_cast<char>('a' + i % 26);
    }
    const std::string tail = old.substr(100000);
    std::string changedTail = tail;
    changedTail[20000] = '!';
    const struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool written;
    } kCases[] = {
        {"the same bytes", {old.substr(0, 60000), old.substr(60000, 40000), tail}, false},
        {"the same bytes in one piece", {old}, false},
        {"a change in the last piece",
         {old.substr(0, 60000), old.substr(60000, 40000), changedTail},
         true},
        {"the beginning only", {old.substr(0, 60000), old.substr(60000, 40000)}, true},
        {"more at the end", {old, "more"}, true},
        {"nothing", {}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("file", old);
        // An old modification time makes any rewrite show in the mark, even one within the same
        // clock tick.
        SetModifiedTime(path, Clock::now() - 1h);
        const auto mark = WriteMarkOf(path);
        std::string expected;
        {
            FileReplacement replacement(path);
            for (const std::string& piece : c.pieces) {
                ASSERT_TRUE(replacement.Append(piece));
                expected += piece;
            }
            ASSERT_TRUE(replacement.Commit());
            // Append after Commit is refused.
            EXPECT_FALSE(replacement.Append("late")) << "nothing goes in after the commit";
        }
        EXPECT_EQ(folder.Read("file"), expected);
        EXPECT_EQ(WriteMarkOf(path) != mark, c.written);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
    }
}

TEST(FileSystemTest, FileReplacementChangesNothingUntilCommitted) {
    TempFolder folder;
    const std::string path = folder.Write("file", "old");
    {
        FileReplacement replacement(path);
        ASSERT_TRUE(replacement.Append("new "));
        ASSERT_TRUE(replacement.Append("content"));
        // Even after Flush the target still holds "old", and the new content waits in a second
        // entry; destroying the object uncommitted removes that entry.
        ASSERT_TRUE(replacement.Flush());
        EXPECT_EQ(folder.Read("file"), "old");
        EXPECT_EQ(folder.Names().size(), 2u) << "the new content waits beside it";
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
    EXPECT_EQ(folder.Read("file"), "old");

    // A target that does not exist yet is created on Commit.
    FileReplacement fresh(folder / "fresh");
    ASSERT_TRUE(fresh.Append("created"));
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ(folder.Read("fresh"), "created");

    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0777), 0);
    // A folder at the target makes both Append and Commit fail, and the folder stays.
    FileReplacement overFolder(folder / "sub");
    EXPECT_FALSE(overFolder.Append("x"));
    EXPECT_FALSE(overFolder.Commit());
    EXPECT_TRUE(IsRealFolder(folder / "sub"));
}

TEST(FileSystemTest, FileReplacementOfAFileChangedAfterTheComparisonIsNoQuietSuccess) {
    TempFolder folder;
    const std::string path = folder.Write("file", "content");
    {
        // Another writer puts a file of its own in its place: the content goes over it.
        FileReplacement replacement(path);
        ASSERT_TRUE(replacement.Append("content"));
        folder.Write("other", "theirs");
        ASSERT_EQ(rename((folder / "other").c_str(), path.c_str()), 0);
        ASSERT_TRUE(replacement.Commit());
        EXPECT_EQ(folder.Read("file"), "content");
    }
    {
        // Written in place: what was compared is gone, and their bytes stay.
        FileReplacement replacement(path);
        ASSERT_TRUE(replacement.Append("content"));
        // When the file's modification time changes after Append, Commit must fail and not report
        // success; either way no temporary is left.
        SetModifiedTime(path, Clock::now() - 1h);
        EXPECT_FALSE(replacement.Commit());
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
}

TEST(FileSystemTest, FileBatchChangesNothingBeforeCommitThenReplacesAll) {
    TempFolder folder;
    const std::string changed = folder.Write("a.url", "old");
    const std::string same = folder.Write("sub/b.url", "same");
    chmod(changed.c_str(), 0640);
    const auto sameMark = WriteMarkOf(same);
    ASSERT_TRUE(CreateFolder(folder / "in the way"));
    {
        // Add stages a file and Commit then replaces them in the order they were added. A folder
        // at the target is refused by Add and is not counted, while a missing parent folder is
        // only found at Commit, which gives false for that entry and clears the batch.
        FileBatch batch(folder.Path());
        ASSERT_TRUE(batch.Add(changed, "new"));
        ASSERT_TRUE(batch.Add(same, "same"));
        ASSERT_TRUE(batch.Add(folder / "sub/c.url", "fresh"));
        EXPECT_FALSE(batch.Add(folder / "in the way", "x")) << "a folder is no file to replace";
        ASSERT_TRUE(batch.Add(folder / "gone/d.url", "nowhere to go"));
        EXPECT_EQ(batch.Size(), 4u);
        EXPECT_EQ(folder.Read("a.url"), "old");
        EXPECT_FALSE(PathExists(folder / "sub/c.url"));

        EXPECT_EQ(batch.Commit(), (std::vector<bool>{true, true, true, false}));
        EXPECT_EQ(batch.Size(), 0u);
    }
    EXPECT_EQ(folder.Read("a.url"), "new");
    // The replaced file keeps its 0640 mode, the unchanged file keeps its mark, and neither "gone"
    // nor the staging folder remain.
    EXPECT_EQ(ModeOf(changed), 0640u) << "keeps the mode of the file it replaced";
    EXPECT_EQ(folder.Read("sub/c.url"), "fresh");
    EXPECT_EQ(WriteMarkOf(same), sameMark);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.url", "in the way", "sub"}))
        << "the staging folder went";

    // Nothing staged makes no staging folder: the folder itself stays as it was.
    const auto folderMark = WriteMarkOf(folder.Path());
    FileBatch unchanged(folder.Path());
    ASSERT_TRUE(unchanged.Add(changed, "new"));
    EXPECT_EQ(unchanged.Commit(), std::vector<bool>{true});
    EXPECT_EQ(WriteMarkOf(folder.Path()), folderMark);
}

TEST(FileSystemTest, FileBatchOfAKilledProcessLeavesTheTargetsAndGoesAtTheNextCleanup) {
    TempFolder folder;
    folder.Write("a.url", "previous");
    ChildProcess writer([&] {
        // Kept until the child is killed, before its commit.
        auto* batch = new FileBatch(folder.Path());
        const bool staged =
            batch->Add(folder / "a.url", "new") && batch->Add(folder / "b.url", "b");
        return staged ? 'y' : 'n';
    });
    ASSERT_EQ(writer.Answer(), 'y');
    ASSERT_EQ(folder.Names().size(), 2u) << "the staging folder";
    const auto later = Clock::now() + 1s;
    // While the writer lives, its staging folder is left alone; after the kill it is removed,
    // b.url never appears and a.url keeps "previous".
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), later), 0) << "in use while the writer lives";
    writer.Kill();
    EXPECT_EQ(RemoveStaleTemporaries(folder.Path(), later), 1);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.url"});
    EXPECT_EQ(folder.Read("a.url"), "previous");
}

TEST(FileSystemTest, CopyLinkAndCompareFiles) {
    TempFolder folder;
    const std::string source = folder.Write("source", std::string(100000, 'x') + "end");
    ASSERT_TRUE(CopyFileInto(source, folder / "copy"));
    EXPECT_EQ(folder.Read("copy"), folder.Read("source"));
    // CopyFileInto refuses an existing target, and a limit below the source's 100003 bytes refuses
    // the copy without creating the file.
    EXPECT_FALSE(CopyFileInto(source, folder / "copy")) << "never over an existing file";
    EXPECT_FALSE(CopyFileInto(source, folder / "small", 1000));
    EXPECT_FALSE(PathExists(folder / "small"));

    // A hard link shares the inode and times of its file; linking to a name that already exists
    // fails.
    ASSERT_TRUE(LinkFile(folder / "copy", folder / "link"));
    EXPECT_EQ(WriteMarkOf(folder / "link"), WriteMarkOf(folder / "copy"));
    EXPECT_FALSE(LinkFile(folder / "copy", folder / "link"));

    struct Case {
        std::string other;
        bool same;
    } const kCases[] = {
        {std::string(100000, 'x') + "end", true},
        {std::string(100000, 'x') + "END", false},  // the last piece differs
        {"y" + std::string(99999, 'x') + "end", false},
        {std::string(100000, 'x') + "en", false},
        {std::string(100000, 'x') + "end!", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(SameFileContent(source, folder.Write("other", c.other)), c.same)
            << c.other.size();
    }
    // A missing file, on either side or on both, is never the same content, and sources over the
    // limit are not compared.
    EXPECT_FALSE(SameFileContent(source, folder / "missing"));
    EXPECT_FALSE(SameFileContent(folder / "missing", folder / "missing"));
    EXPECT_FALSE(SameFileContent(source, source, 1000)) << "over the limit";
}

TEST(FileSystemTest, WriteFileAtomicallyReplacesASymlinkInsteadOfWritingThroughIt) {
    TempFolder folder;
    std::string outside = folder.Write("outside", "precious");
    CreateFolder(folder / "inside");
    // The link points outside; writing through its path replaces the link with a regular file and
    // leaves the outside file unchanged.
    ASSERT_EQ(symlink(outside.c_str(), (folder / "inside/link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(folder / "inside/link", "new"));
    EXPECT_EQ(folder.Read("outside"), "precious");
    EXPECT_TRUE(IsRealFile(folder / "inside/link"));
}

TEST(FileSystemTest, FailedWriteLeavesThePreviousFile) {
    TempFolder folder;
    std::string path = folder.Write("file", "previous content");
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(WriteFileAtomically(folder / "missing/file", "x"));

    // A file-size limit makes the write fail half-way, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    bool written = WriteFileAtomically(path, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(folder.Read("file"), "previous content");
    EXPECT_EQ(ListFolderEntries(folder.Path()).size(), 1u) << "the temporary file is removed";
}

TEST(FileSystemTest, ListFolderEntriesSkipsHiddenAndTellsTypes) {
    TempFolder folder;
    folder.Write("file.url", "");
    folder.Write(".hidden", "");
    folder.Write("sub/inner", "");
    ASSERT_EQ(symlink("/", (folder / "link").c_str()), 0);
    // Sorted, since the list comes in no fixed order; the hidden file is skipped, a link counts as
    // Other, and each path is the folder joined with the name.
    auto entries = ListFolderEntries(folder.Path());
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "file.url");
    EXPECT_EQ(entries[0].type, EntryType::File);
    EXPECT_EQ(entries[0].path, folder / "file.url");
    EXPECT_EQ(entries[1].type, EntryType::Other) << "a symbolic link is not a folder";
    EXPECT_EQ(entries[2].type, EntryType::Folder);
    EXPECT_TRUE(ListFolderEntries(folder / "absent").empty());
}

TEST(FileSystemTest, Paths) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    // A trailing slash is not doubled; the folder of a top-level name is "/", and that of a bare
    // name is ".".
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(FolderOf("/a/b"), "/a");
    EXPECT_EQ(FolderOf("/b"), "/");
    EXPECT_EQ(FolderOf("b"), ".");
    EXPECT_EQ(FileNameOf("/a/b.url"), "b.url");
}

}  // namespace
