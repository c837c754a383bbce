// Tests of corvonest-cli run as a process: statuses, output, log file, profiles and the lock.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/single_instance.h"
#include "bookmarks/favorites_folder.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/instance_lock.h"
#include "support/chromium_files.h"
#include "support/fake_program.h"
#include "support/places_fixture.h"
#include "support/scoped_environment.h"

namespace {

// What one run of the program leaves behind: its exit status, and what it wrote to standard output
// and to standard error. The status stays -1 when the pipes could not be made or when the process
// ended without calling exit, for instance when a signal killed it.
struct Outcome {
    int status = -1;
    std::string out;
    std::string errors;
};

// Appends each chunk that read returns until read gives 0 at end of file, or a negative value on
// error, then closes `fd`. End of file only comes once every write end of the pipe is closed,
// which is why RunCli closes its own copies before calling this.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

// Runs corvonest-cli with `arguments`, standard input from /dev/null (no terminal). With
// `fileSizeLimit`, no file can grow beyond that many bytes: every longer write fails, as on a
// full disk.
Outcome RunCli(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
    // One pipe for standard output and one for standard error. If either pipe cannot be made,
    // nothing is run and the default Outcome comes back with status -1.
    int out[2], errors[2];
    if (pipe(out) != 0 || pipe(errors) != 0) {
        return {};
    }
    const pid_t pid = fork();
    // Only the child takes this branch. It replaces descriptors 0, 1 and 2 before exec, so the
    // program inherits /dev/null as its input and the two pipes as its outputs.
    if (pid == 0) {
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(errors[1], 2);
        // The limit is set in the child only, so the test's own writes stay unlimited. Soft and
        // hard limits are equal, so the program cannot raise the limit again. With SIGXFSZ
        // ignored, a write past the limit fails with EFBIG instead of ending the process.
        if (fileSizeLimit != RLIM_INFINITY) {
            const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // execv needs argv[0] first and a null pointer last. The pointers refer to the strings in
        // `arguments`, which stay alive until exec replaces the process image.
        std::vector<char*> argv = {const_cast<char*>(CORVONEST_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(CORVONEST_CLI, argv.data());
        // Reached only when execv fails. _exit leaves the test process's exit handlers and stdio
        // buffers, which the child inherited, untouched, and 127 is the status the parent then
        // sees.
        _exit(127);
    }
    // Without closing these copies, the parent would hold the write ends open itself, and Drain
    // would wait forever for end of file.
    close(out[1]);
    close(errors[1]);
    Outcome outcome;
    // Small outputs: reading one pipe to its end before the other cannot block the child.
    outcome.out = Drain(out[0]);
    outcome.errors = Drain(errors[0]);
    int status = 0;
    // Called only after both pipes reached end of file. It reaps the child and collects its
    // status.
    waitpid(pid, &status, 0);
    // If the child died from a signal there is no exit code, so the status is -1. No expectation
    // can then mistake it for a status the program chose.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Runs corvonest-cli with `arguments` on a terminal of its own (a pseudo-terminal) that has
// `typed` waiting as input; everything it writes comes back in `out`, the echo of `typed`
// included.
Outcome RunCliOnTerminal(const std::vector<std::string>& arguments, const std::string& typed) {
    // forkpty starts the child in a new session whose standard input, output and error are the
    // pseudo-terminal. `terminal` is the other side, through which the test types and reads.
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv = {const_cast<char*>(CORVONEST_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(CORVONEST_CLI, argv.data());
        _exit(127);
    }
    Outcome outcome;
    // The fork failed: nothing ran, the status stays -1 and `out` is empty.
    if (pid < 0) {
        return outcome;
    }
    (void)!write(terminal, typed.data(), typed.size());
    char buffer[4096];
    // The terminal reports an error instead of an end once the program has gone.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        outcome.out.append(buffer, static_cast<size_t>(got));
    }
    // The terminal is closed before waitpid, so the exited child is reaped only after all of its
    // output has been collected.
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Fixture whose `home` supplies the folders and environment that every run of the program sees. A
// profile named P lives in home.ProgramData() + "/Profiles/P", so "Default" becomes
// <ProgramData>/Profiles/Default.
class CliTest : public ::testing::Test {
protected:
    std::string ProfileFolder(const std::string& profile = "Default") const {
        return home.ProgramData() + "/Profiles/" + profile;
    }

    // A profile whose one browser is a Firefox with one link.
    std::string MakeProfile(const std::string& profile, const std::string& extraSettings = "") {
        const std::string bookmarks = home.Folder().Write(
            profile + "-firefox/bookmarks.html",
            "<DL><p>\n    <DT><A HREF=\"http://" + profile + "/\">" + profile + "</A>\n</DL><p>\n");
        CreateFolderTree(ProfileFolder(profile));
        // The settings use CR LF line ends, so `extraSettings` must end each line in "\r\n"
        // itself; it lands inside the [Corvonest] section. AppPath takes whatever `appPath` holds
        // at the time of the call.
        WriteFileAtomically(ProfileFolder(profile) + "/corvonest.cps",
                            "[Corvonest]\r\nBrowsers=1;\r\n" + extraSettings +
                                "[Browser 1]\r\nName=Firefox\r\nType=8\r\nBookPath=" + bookmarks +
                                "\r\nAppPath=" + appPath + "\r\n");
        return bookmarks;
    }

    IsolatedHome home;
    // Empty unless a test sets it before calling MakeProfile, as
    // RunningBrowserWithoutATerminalCancels does.
    std::string appPath;
};

TEST_F(CliTest, UsageErrors) {
    // Each argument list must be rejected. The cases are: no command, an unknown command, a
    // surplus argument, -profile with no name, -profile with no command, an unaccepted import kind
    // with a path, an import with no path, and an export to an empty path. Each one must give
    // status 2, the usage text on standard error and nothing on standard output.
    const std::vector<std::vector<std::string>> kCases = {
        {},
        {"bogus"},
        {"sync", "extra"},
        {"-profile"},
        {"-profile", "P"},
        {"import", "opera", "x"},
        {"import", "xml"},
        {"export", "1", ""},
    };
    for (const auto& arguments : kCases) {
        Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(outcome.errors.find("Usage: corvonest-cli"), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(CliTest, NoBrowserRegistered) {
    // No profile was made, so Default has no browser and the run fails with status 1.
    Outcome outcome = RunCli({"sync"});
    EXPECT_EQ(outcome.status, 1) << outcome.errors;
    EXPECT_NE(outcome.errors.find("No browser is registered"), std::string::npos);
}

TEST_F(CliTest, SyncPrintsTheRunAndAppendsBlocksToTheLogFile) {
    // With SaveLog=1 in the profile, each sync is also written to corvonest.log.
    MakeProfile("Default", "SaveLog=1\r\n");
    Outcome first = RunCli({"sync"});
    ASSERT_EQ(first.status, 0) << first.errors;
    // The search includes the newlines around each message, so each message must stand as a whole
    // line of the output.
    EXPECT_NE(first.out.find("\nSyncronize started.\n"), std::string::npos);
    EXPECT_NE(first.out.find("\n- Firefox Bookmarks imported.\n"), std::string::npos);
    EXPECT_NE(first.out.find("\nSyncronize completed.\n"), std::string::npos);
    // The second sync must append a second block to the log rather than replace the first.
    ASSERT_EQ(RunCli({"sync"}).status, 0);

    std::string log;
    ASSERT_TRUE(ReadWholeFile(ProfileFolder() + "/corvonest.log", log));
    ASSERT_TRUE(log.ends_with("\r\n"));
    std::vector<std::string> lines;
    // Splits the log at each LF and strips the CR in front of it: "ab\r\n" gives "ab". A line with
    // nothing before its LF, or no CR, fails at once. The ends_with check above ensures no text
    // follows the last LF unseen.
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
         start = end + 1) {
        ASSERT_TRUE(end > start && log[end - 1] == '\r') << "every line ends in CR LF";
        lines.push_back(log.substr(start, end - 1 - start));
    }
    int headers = 0, completions = 0;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty()) << "no blank lines between blocks";
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // An rfind starting at position 0 is a prefix test. Each block starts with a header line
        // that begins with dashes, so two syncs give two headers and two completion lines.
        headers += line.rfind("------------ ", 0) == 0;
        completions += line == "Syncronize completed.";
    }
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(IsRealFile(ProfileFolder() + "/bookmarks.cbm"));
}

TEST_F(CliTest, ProfileImportAndExport) {
    // Only the Work profile is made. The import below names it with -profile, and Default must
    // stay without a Bookset.
    MakeProfile("Work");
    const std::string source = home.Folder().Write(
        "in.html", "<DL><p>\n    <DT><A HREF=\"http://imported/\">Imported</A>\n</DL><p>\n");
    Outcome imported = RunCli({"-profile", "Work", "import", "netscape", source});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_NE(imported.out.find("- Mozilla Import Bookmarks imported."), std::string::npos);
    EXPECT_TRUE(IsRealFile(ProfileFolder("Work") + "/bookmarks.cbm"));
    EXPECT_FALSE(PathExists(ProfileFolder("Default") + "/bookmarks.cbm"));

    const std::string target = home.Folder() / "out.xml";
    Outcome exported = RunCli({"-profile", "Work", "export", "xml", target});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    std::string xml;
    ASSERT_TRUE(ReadWholeFile(target, xml));
    EXPECT_NE(xml.find("HREF=\"http://imported/\""), std::string::npos);

    // Default was never synced, so it has no Bookset. The refusal gives status 1 and its message
    // on standard output, not on standard error.
    Outcome nothing = RunCli({"export", "xml", home.Folder() / "none.xml"});
    EXPECT_EQ(nothing.status, 1) << "the Default profile has no Bookset to export";
    EXPECT_NE(nothing.out.find("No Bookset exists to export."), std::string::npos);
}

TEST_F(CliTest, FullDiskTruncatesNothingAndIsNoSuccess) {
    // MissingAsDeleted=1 is set here, so after the full-disk run, Old.url and the link added in
    // Firefox must still be there.
    const std::string bookmarks = MakeProfile("Default", "MissingAsDeleted=1\r\n");
    const std::string favorites = home.Home() + "/Favorites";
    home.Folder().Write("home/Favorites/Old.url", "[InternetShortcut]\r\nURL=http://old/\r\n");
    std::string settings;
    ASSERT_TRUE(ReadWholeFile(ProfileFolder() + "/corvonest.cps", settings));
    // "Browsers=1;" is 11 characters long, so the whole entry becomes "Browsers=1;2;". The
    // [Browser 2] section added below then registers the Favorites folder as a second browser.
    settings.replace(settings.find("Browsers=1;"), 11, "Browsers=1;2;");
    settings += "[Browser 2]\r\nName=Explorer\r\nType=1\r\nBookPath=$FAVORITES$\r\n";
    ASSERT_TRUE(WriteFileAtomically(ProfileFolder() + "/corvonest.cps", settings));
    // The first sync, with no limit, settles every store. The Firefox link titled Default is why
    // Default.url exists in Favorites afterwards.
    ASSERT_EQ(RunCli({"sync"}).status, 0);

    // A link added in Firefox needs every file rewritten (Firefox's own file too: it is not laid
    // out as the program writes it); the disk takes no more than 16 bytes.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(bookmarks, text));
    text.insert(text.find("</DL>"), "  <DT><A HREF=\"http://added/\">Added</A>\n");
    ASSERT_TRUE(WriteFileAtomically(bookmarks, text));
    const std::vector<std::string> files = {bookmarks, ProfileFolder() + "/bookmarks.cbm",
                                            favorites + "/Default.url", favorites + "/Old.url"};
    std::vector<std::string> before(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(ReadWholeFile(files[i], before[i])) << files[i];
    }

    // Every file the sync must rewrite is longer than 16 bytes, so each save fails. The run still
    // reaches "Syncronize completed." but ends with status 4.
    Outcome full = RunCli({"sync"}, 16);
    EXPECT_EQ(full.status, 4) << full.out << full.errors;
    for (const char* line :
         {"\n- Error saving Bookset.\n", "\n- Error updating Explorer Favorites.\n",
          "\n- Error saving Firefox Bookmarks.\n", "\nSyncronize completed.\n"}) {
        EXPECT_NE(full.out.find(line), std::string::npos) << line << full.out;
    }
    for (const char* line :
         {"- Bookset saved.", "Favorites updated successfully.", "Bookmarks updated."}) {
        EXPECT_EQ(full.out.find(line), std::string::npos) << line;
    }
    // Byte for byte equal to the contents before the failed run: no file was cut short by the
    // write that failed.
    for (size_t i = 0; i < files.size(); ++i) {
        std::string after;
        EXPECT_TRUE(ReadWholeFile(files[i], after) && after == before[i]) << files[i];
    }
    EXPECT_FALSE(PathExists(favorites + "/Added.url"));

    // With room again, nothing was lost on the way.
    Outcome again = RunCli({"sync"});
    EXPECT_EQ(again.status, 0) << again.out;
    std::string shortcut;
    ASSERT_TRUE(ReadWholeFile(favorites + "/Added.url", shortcut));
    EXPECT_NE(shortcut.find("URL=http://added/"), std::string::npos);
    EXPECT_TRUE(IsRealFile(favorites + "/Old.url"));
}

TEST_F(CliTest, ControlCharactersInNamesReachNeitherTheTerminalNorFileNames) {
    // A name from a Bookset (or a server) that would set the terminal's title.
    const std::string name = "a\x1b]0;TITLE\x07 b\x01";
    const std::string firefox = home.Folder().Write(
        "firefox/bookmarks.html", "<DL><p>\n    <DT><A HREF=\"http://kept/\">Kept</A>\n</DL><p>\n");
    const std::string favorites = home.Home() + "/Favorites";
    ASSERT_TRUE(CreateFolderTree(favorites));
    // Writes the settings for both browsers, with logging on. The only thing that changes between
    // calls is MissingAsDeleted, "0" or "1".
    auto settings = [&](const char* missingAsDeleted) {
        CreateFolderTree(ProfileFolder());
        WriteFileAtomically(ProfileFolder() + "/corvonest.cps",
                            std::string("[Corvonest]\r\nBrowsers=1;2;\r\nSaveLog=1\r\n") +
                                "MissingAsDeleted=" + missingAsDeleted +
                                "\r\n[Browser 1]\r\nName=Firefox\r\nType=8\r\nBookPath=" + firefox +
                                "\r\n[Browser 2]\r\nName=Explorer\r\nType=1\r\n" +
                                "BookPath=$FAVORITES$\r\n");
    };
    settings("0");
    // The Bookset is written by hand with two links, one named `name`. The first sync spreads both
    // links to Firefox and Favorites.
    WriteFileAtomically(ProfileFolder() + "/bookmarks.cbm",
                        "<BookSet NAME=\"x\">\n\t<link HREF=\"http://kept/\">Kept</link>\n"
                        "\t<link HREF=\"http://control/\">" +
                            name + "</link>\n</BookSet>\n");
    ASSERT_EQ(RunCli({"sync"}).status, 0);
    std::vector<std::string> files;
    for (const FolderEntry& entry : ListFolderEntries(favorites)) {
        files.push_back(entry.name);
    }
    std::sort(files.begin(), files.end());
    // The expected names show that ESC and BEL each become a space, so "TITLE\x07 b" gives "TITLE
    // b" with two spaces. The trailing \x01 leaves nothing before ".url".
    EXPECT_EQ(files, (std::vector<std::string>{"Kept.url", "a ]0;TITLE  b.url"}));

    // Deleted in one browser, the link is deleted everywhere and its name reported.
    settings("1");
    WriteFileAtomically(firefox, "<DL><p>\n    <DT><A HREF=\"http://kept/\">Kept</A>\n</DL><p>\n");
    Outcome outcome = RunCli({"sync"});
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    // On standard output each control character is written as the text \xNN, so ESC appears as the
    // four characters \x1b.
    EXPECT_NE(outcome.out.find("\n- a\\x1b]0;TITLE\\x07 b\\x01 (link:http://control/) Deleted.\n"),
              std::string::npos)
        << outcome.out;
    // Every byte printed is a newline or at least 0x20. Bytes of 0x80 and above pass this check.
    for (char c : outcome.out) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    }
    std::string log;
    ASSERT_TRUE(ReadWholeFile(ProfileFolder() + "/corvonest.log", log));
    // The log, unlike the terminal output, keeps the name's raw bytes, and the line ends in CR LF.
    EXPECT_NE(log.find("- " + name + " (link:http://control/) Deleted.\r\n"), std::string::npos);
    EXPECT_FALSE(PathExists(favorites + "/a ]0;TITLE  b.url"));
}

// The quoted HREF values of a bookmark file, decoded, in lower case as links match.
std::set<std::string> AddressesIn(const std::string& text) {
    std::set<std::string> addresses;
    // With icase, "href=" in lower case matches too. Group 1 is the text between the quotes.
    static const std::regex kHref("HREF=\"([^\"]*)\"", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), kHref), end; it != end; ++it) {
        std::string address = (*it)[1];
        // Repeats from the start until no "&amp;" is left, so "a&amp;amp;b" becomes "a&amp;b" and
        // then "a&b".
        for (size_t at; (at = address.find("&amp;")) != std::string::npos;) {
            address.replace(at, 5, "&");
        }
        // The set drops duplicates, so a link found twice counts once.
        addresses.insert(LowerAscii(address));
    }
    return addresses;
}

TEST_F(CliTest, RealFilesLoseNothingOverThreeSyncs) {
    // Every sample file as a browser of its own, and a Favorites folder, deleting what is missing.
    const std::string data = CORVONEST_TEST_DATA;
    const std::vector<std::string> samples = {
        "mac_line_ends.html", "one_line.html",      "icab_empty_folders.html",
        "descriptions.html",  "markup_titles.html", "firefox_export.html",
        "broken.html",        "ie_export.html"};
    // Sample i becomes [Browser i+1], named Browser<i>. The eight samples take ids 1 to 8, and the
    // Favorites folder takes 9.
    std::string settings = "[Corvonest]\r\nMissingAsDeleted=1\r\nBrowsers=";
    std::string sections;
    std::set<std::string> expected;
    std::vector<std::string> files;
    for (size_t i = 0; i < samples.size(); ++i) {
        std::string text;
        ASSERT_TRUE(ReadWholeFile(data + "/netscape/" + samples[i], text));
        // `expected` collects the links of every sample. After each sync, every browser's file
        // must hold all of them.
        const std::set<std::string> found = AddressesIn(text);
        expected.insert(found.begin(), found.end());
        files.push_back(
            home.Folder().Write("browser" + std::to_string(i) + "/bookmarks.html", text));
        settings += std::to_string(i + 1) + ";";
        sections += "[Browser " + std::to_string(i + 1) + "]\r\nName=Browser" + std::to_string(i) +
                    "\r\nType=8\r\nBookPath=" + files.back() + "\r\n";
    }
    const std::string favorites = home.Folder() / "Favorites";
    CopyFolderTree(data + "/favorites/sample", favorites);
    settings += std::to_string(samples.size() + 1) + ";\r\n";
    sections += "[Browser " + std::to_string(samples.size() + 1) +
                "]\r\nName=Explorer\r\nType=1\r\nBookPath=" + favorites + "\r\n";
    CreateFolderTree(ProfileFolder());
    WriteFileAtomically(ProfileFolder() + "/corvonest.cps", settings + sections);

    std::vector<std::string> afterSecond;
    for (int sync = 1; sync <= 3; ++sync) {
        SCOPED_TRACE(sync);
        Outcome outcome = RunCli({"sync"});
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        // Nothing was deleted on the way, which MissingAsDeleted=1 would report if any store had
        // dropped a link.
        EXPECT_EQ(outcome.out.find("Deleted."), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("Error"), std::string::npos) << outcome.out;
        std::vector<std::string> texts;
        for (const std::string& file : files) {
            std::string text;
            ASSERT_TRUE(ReadWholeFile(file, text));
            const std::set<std::string> held = AddressesIn(text);
            for (const std::string& address : expected) {
                EXPECT_TRUE(held.count(address)) << address << " missing from " << file;
            }
            texts.push_back(text);
        }
        // Putting the texts in a set leaves one element only when all browser files are identical
        // byte for byte.
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 1u)
            << "every browser holds the same";
        // The first sync's texts are not compared. From the second sync on, the third must match
        // exactly.
        if (sync == 2) {
            afterSecond = texts;
        } else if (sync == 3) {
            EXPECT_EQ(texts, afterSecond) << "the files stand still";
        }
    }
}

// What tells one write of a file from another: the file itself, its time and its bytes.
struct FileState {
    // A different inode means the file was replaced, for instance by a new file renamed over it.
    ino_t inode = 0;
    // The modification time in nanoseconds. It changes when the file is written in place, even if
    // the bytes end up the same.
    int64_t modifiedNs = 0;
    std::string bytes;
    // The defaulted comparison checks all three fields.
    bool operator==(const FileState&) const = default;
};

// The state of every regular file below `folder`, by path, but for backups, source records and
// logs, which every run adds to.
std::map<std::string, FileState> FileStatesBelow(const std::string& folder) {
    std::map<std::string, FileState> states;
    // Walks every entry below `folder`, subfolders included.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat info;
        // Skips backups, .rec and .log files, which change on every run. lstat does not follow
        // links, so a symbolic link fails the S_ISREG test and is skipped as well.
        if (path.find("/Backup/") != std::string::npos || path.ends_with(".rec") ||
            path.ends_with(".log") || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        FileState& state = states[path];
        state.inode = info.st_ino;
        // The seconds are widened to 64 bits before the multiplication. For example, 2 s and 5 ns
        // give 2000000005.
        state.modifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
        ReadWholeFile(path, state.bytes);
    }
    return states;
}

// Fixture for checking that a settled sync writes nothing. Each profile keeps its browser files
// below home.Folder()/<profile>, so a path part like "/All/places/" selects one browser's files.
class UnchangedSyncTest : public CliTest {
protected:
    // A profile `profile` whose browsers are a Firefox holding the sample `sample`, a Favorites
    // folder and, `withDatabases`, a Chromium file and a Firefox places database; missing
    // bookmarks count as deleted and every sync makes a backup.
    void MakeProfile(const std::string& profile, const std::string& sample, bool withDatabases) {
        // This version hides CliTest::MakeProfile. `sample` is a path below the test data folder,
        // and every browser of the profile reads from copies of it.
        const std::string data = CORVONEST_TEST_DATA;
        const std::string browsers = home.Folder() / profile;
        std::string text;
        ASSERT_TRUE(ReadWholeFile(data + "/" + sample, text));
        ASSERT_TRUE(CopyFolderTree(data + "/favorites/sample", browsers + "/Favorites"));
        std::string list = "1;2;";
        std::string sections =
            "[Browser 1]\r\nName=Firefox\r\nType=8\r\nBookPath=" +
            home.Folder().Write(profile + "/firefox/bookmarks.html", text) +
            "\r\n[Browser 2]\r\nName=Explorer\r\nType=1\r\nBookPath=" + browsers + "/Favorites\r\n";
        if (withDatabases) {
            ASSERT_TRUE(CreateFolderTree(browsers + "/places"));
            ASSERT_TRUE(places_fixture::CreateFromFirefox(browsers + "/places/places.sqlite"));
            // The two database browsers take ids 3 and 4, after Firefox and Favorites.
            list += "3;4;";
            sections += "[Browser 3]\r\nName=Chromium\r\nType=10\r\nBookPath=" +
                        home.Folder().Write(
                            profile + "/chromium/Default/Bookmarks",
                            testing_chromium::ChromiumFile({{"On the bar", "http://bar/"}})) +
                        "\r\n[Browser 4]\r\nName=Places\r\nType=11\r\nBookPath=" + browsers +
                        "/places\r\n";
        }
        CreateFolderTree(ProfileFolder(profile));
        // Each sync makes a backup. FileStatesBelow skips Backup folders, so those copies never
        // count as writes.
        WriteFileAtomically(ProfileFolder(profile) + "/corvonest.cps",
                            "[Corvonest]\r\nBrowsers=" + list +
                                "\r\nMissingAsDeleted=1\r\nBackupOnSync=1\r\n" + sections);
    }

    // Syncs `profile`; the states of every file of the test afterwards.
    std::map<std::string, FileState> Sync(const std::string& profile) {
        // Runs a sync of `profile` and expects it to succeed without any "Error" line. Returns the
        // states of every file below the home folder, including other profiles' files.
        Outcome outcome = RunCli({"-profile", profile, "sync"});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.out.find("Error"), std::string::npos) << outcome.out;
        return FileStatesBelow(home.Folder().Path());
    }

    // Expects the files of `after` (those below `below`) to be exactly those of `before`, never
    // written since.
    static void ExpectUntouched(const std::map<std::string, FileState>& before,
                                const std::map<std::string, FileState>& after,
                                const std::string& below = "/") {
        // Only paths in `after` that contain `below` are checked. The default "/" matches every
        // absolute path. A new file stops the check through ASSERT_NE.
        size_t compared = 0;
        for (const auto& [path, state] : after) {
            if (path.find(below) == std::string::npos) {
                continue;
            }
            ++compared;
            auto earlier = before.find(path);
            ASSERT_NE(earlier, before.end()) << path << " is new";
            EXPECT_TRUE(state.bytes == earlier->second.bytes) << path << " changed";
            EXPECT_EQ(state.inode, earlier->second.inode) << path << " was replaced";
            EXPECT_EQ(state.modifiedNs, earlier->second.modifiedNs) << path << " was written";
        }
        // At least one file must have matched `below`, so a path part that matches nothing cannot
        // pass without checking anything.
        EXPECT_GT(compared, 0u) << below;
    }
};

TEST_F(UnchangedSyncTest, SecondAndThirdSyncOfEverySampleWriteNothing) {
    // Each sample in a profile of its own: what the first sync settled (browser files,
    // shortcuts, Bookset, settings), the second and third leave exactly as it is.
    const std::vector<std::string> samples = {
        "mac_line_ends.html", "one_line.html",      "icab_empty_folders.html",
        "descriptions.html",  "markup_titles.html", "firefox_export.html",
        "broken.html",        "ie_export.html"};
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        // Profiles P0 to P7 share one home. Sync returns the state of the whole tree, so each
        // later profile's syncs must also leave the earlier profiles' files alone.
        const std::string profile = "P" + std::to_string(i);
        MakeProfile(profile, "netscape/" + samples[i], false);
        const std::map<std::string, FileState> settled = Sync(profile);
        // The Bookset and the settings must exist, so they are among the files the later syncs
        // must not touch.
        ASSERT_TRUE(settled.count(ProfileFolder(profile) + "/bookmarks.cbm"));
        ASSERT_TRUE(settled.count(ProfileFolder(profile) + "/corvonest.cps"));
        ExpectUntouched(settled, Sync(profile));
        ExpectUntouched(settled, Sync(profile));
    }
}

TEST_F(UnchangedSyncTest, BrowsersLeftUnwrittenStillHaveTheirDeletionsCounted) {
    MakeProfile("P", "netscape/firefox_export.html", false);
    // The second sync's result is taken as settled; it writes neither browser. The deletions below
    // are made after that sync.
    Sync("P");
    const std::map<std::string, FileState> settled = Sync("P");
    const std::string firefox = home.Folder() / "P/firefox/bookmarks.html";
    std::string text = settled.at(firefox).bytes;
    for (const char* address : {"http://news.example/", "http://www.example.com/unread"}) {
        ASSERT_NE(text.find(address), std::string::npos) << address;
    }
    ASSERT_TRUE(IsRealFile(home.Folder() / "P/Favorites/Read later.url"));
    // Deleted after a sync that wrote neither browser: one in Internet Explorer, one in Firefox.
    // Each browser's record of what it held still counts, so both deletions spread.
    ASSERT_TRUE(RemoveFile(home.Folder() / "P/Favorites/News.url"));
    const size_t line = text.find("<DT><A HREF=\"http://www.example.com/unread\"");
    ASSERT_NE(line, std::string::npos);
    // Erases the whole line, from its <DT> up to and including its newline. The length is the
    // position of the newline + 1 - `line`.
    text.erase(line, text.find('\n', line) + 1 - line);
    ASSERT_TRUE(WriteFileAtomically(firefox, text));

    // The third sync must drop both links from Firefox and the Bookset. It must also remove Read
    // later.url, which was checked present before.
    const std::map<std::string, FileState> after = Sync("P");
    for (const char* address : {"http://news.example/", "http://www.example.com/unread"}) {
        EXPECT_EQ(after.at(firefox).bytes.find(address), std::string::npos) << address;
        EXPECT_EQ(after.at(ProfileFolder("P") + "/bookmarks.cbm").bytes.find(address),
                  std::string::npos)
            << address;
    }
    EXPECT_FALSE(PathExists(home.Folder() / "P/Favorites/Read later.url"));
}

TEST_F(UnchangedSyncTest, SettledChromiumFileAndPlacesDatabaseAreNotWrittenAgain) {
    MakeProfile("All", "places/firefox140_export.html", true);
    Sync("All");
    // The databases give the bookmarks that had no dates dates of their own, which the second
    // sync takes in; from then on they stand still.
    const std::map<std::string, FileState> settled = Sync("All");
    const std::map<std::string, FileState> third = Sync("All");
    // Only these three folders are compared. The Firefox file, the Bookset and the settings are
    // not checked here.
    ExpectUntouched(settled, third, "/All/chromium/");
    ExpectUntouched(settled, third, "/All/places/");
    ExpectUntouched(settled, third, "/All/Favorites/");
}

TEST_F(UnchangedSyncTest, DescriptionsOutliveStoresThatCannotHoldThem) {
    MakeProfile("Notes", "netscape/descriptions.html", true);
    const std::string firefox = home.Folder() / "Notes/firefox/bookmarks.html";
    // Collects each line that starts at a <DD> and runs up to the next newline, in file order.
    auto descriptions = [&] {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(firefox, text));
        std::vector<std::string> found;
        for (size_t at = text.find("<DD>"); at != std::string::npos;
             at = text.find("<DD>", at + 1)) {
            found.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return found;
    };
    Sync("Notes");
    const std::vector<std::string> first = descriptions();
    // At least five descriptions must survive the first sync for the later comparison to mean
    // anything.
    ASSERT_GE(first.size(), 5u);
    // The databases date what they were given anew, which makes them the newer source next time.
    Sync("Notes");
    Sync("Notes");
    // After two more syncs, every description is still there, word for word and in the same order.
    EXPECT_EQ(descriptions(), first);
}

TEST_F(CliTest, ABrowserFileWithNothingReadableIsLeftAsItIs) {
    std::string chrome;
    ASSERT_TRUE(
        ReadWholeFile(std::string(CORVONEST_TEST_DATA) + "/netscape/not_bookmarks.json", chrome));
    const std::string bookmarks = MakeProfile("Default");
    // The JSON file replaces the Firefox bookmark file, so the import finds nothing it can read.
    WriteFileAtomically(bookmarks, chrome);
    Outcome outcome = RunCli({"sync"});
    EXPECT_NE(outcome.out.find("\n- Error importing Firefox Bookmarks\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("\n- Error saving Firefox Bookmarks.\n"), std::string::npos);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(bookmarks, after));
    // The file the sync could not read must keep its bytes exactly.
    EXPECT_EQ(after, chrome);
}

TEST_F(CliTest, ImportAndExportChromium) {
    const std::string source = home.Folder().Write(
        "chromium/Default/Bookmarks",
        testing_chromium::ChromiumFile({{"On the bar", "http://bar/"}}, {{"Other", "http://o/"}}));
    Outcome imported = RunCli({"import", "chromium", source});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_NE(imported.out.find("- Chromium Import Bookmarks imported."), std::string::npos);

    const std::string target = home.Folder() / "brave/Default/Bookmarks";
    CreateFolderTree(home.Folder() / "brave/Default");
    // The export kind can also be given as a number. The target folder must exist before the
    // export.
    Outcome exported = RunCli({"export", "10", target});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    EXPECT_NE(exported.out.find("- Chromium Export Bookmarks updated."), std::string::npos);
    std::string json;
    ASSERT_TRUE(ReadWholeFile(target, json));
    // Checks the order of the JSON: the bar's link lies before the "other" key, the other link
    // lies after it, and "bookmark_bar" comes before "other".
    const size_t bar = json.find("\"bookmark_bar\"");
    const size_t other = json.find("\"other\"");
    EXPECT_LT(json.find("\"url\": \"http://bar/\""), other);
    EXPECT_GT(json.find("\"url\": \"http://o/\""), other);
    EXPECT_LT(bar, other);

    home.Folder().Write("broken/Bookmarks", "{\"version\": 1}");
    Outcome refused = RunCli({"import", "chromium", home.Folder() / "broken/Bookmarks"});
    // A Chromium file with no bookmark roots makes the import fail, while the run itself still
    // completes.
    EXPECT_EQ(refused.status, 4) << "the run completes, the source failing";
    EXPECT_NE(refused.out.find("- Error importing Chromium Import Bookmarks"), std::string::npos);
}

TEST_F(CliTest, ImportAndExportOfAFirefoxProfile) {
    MakeProfile("Default");
    const std::string firefox = home.Folder() / "firefox";
    ASSERT_TRUE(CreateFolderTree(firefox));
    ASSERT_TRUE(places_fixture::CreateFromFirefox(firefox + "/places.sqlite"));
    Outcome imported = RunCli({"import", "places", firefox});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_NE(imported.out.find("- Firefox Import Bookmarks imported."), std::string::npos);

    const std::string target = home.Folder() / "empty";
    ASSERT_TRUE(CreateFolderTree(target));
    // A new, empty places database to export into.
    ASSERT_TRUE(places_fixture::CreateEmpty(target + "/places.sqlite", 80));
    Outcome exported = RunCli({"export", "11", target + "/places.sqlite"});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    EXPECT_NE(exported.out.find("- Firefox Export Bookmarks updated."), std::string::npos);
    // Exactly one bookmark points at that address, and the query prints its count followed by a
    // newline.
    EXPECT_EQ(places_fixture::Query(target + "/places.sqlite",
                                    "SELECT count(*) FROM moz_bookmarks b JOIN moz_places h ON "
                                    "h.id = b.fk WHERE h.url = 'https://unfiled.example.org/'"),
              "1\n");
    EXPECT_TRUE(places_fixture::Consistent(target + "/places.sqlite"));

    // Importing from a missing folder names the path as not existing.
    Outcome missing = RunCli({"import", "places", home.Folder() / "nowhere"});
    EXPECT_NE(missing.out.find("does not exist."), std::string::npos) << missing.out;
}

TEST_F(CliTest, RefusedWhileAnotherCopyRuns) {
    MakeProfile("Default");
    // The test process takes the single-instance lock itself, so every run of the program finds it
    // held.
    InstanceLock lock;
    ASSERT_TRUE(ClaimSingleInstance(lock));
    Outcome outcome = RunCli({"sync"});
    // Status 3, with nothing on standard output: the program stopped before any sync began.
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.errors.find("already running"), std::string::npos);
    EXPECT_EQ(outcome.out, "");
}

TEST_F(CliTest, RunningBrowserWithoutATerminalCancels) {
    // No display and no terminal are available, so the program cannot ask the user to close the
    // browser.
    home.Environment().Unset("DISPLAY");
    CreateFolderTree(home.Folder() / "bin");
    appPath = home.Folder() / "bin/firefox";
    ASSERT_TRUE(CopySleep(appPath));
    const std::string bookmarks = MakeProfile("Default");
    // A copy of sleep runs from Firefox's AppPath and stands in as the running browser.
    SleepingProcess firefox(appPath);
    ASSERT_TRUE(firefox.Started());

    Outcome outcome = RunCli({"sync"});
    EXPECT_EQ(outcome.status, 1) << outcome.errors;
    EXPECT_NE(outcome.errors.find("Please close Firefox browser.  Click Cancel to abort "
                                  "synchronization."),
              std::string::npos);
    // Standard output stays empty: the sync was cancelled before its header was printed.
    EXPECT_EQ(outcome.out, "") << "cancelled before the header";
    EXPECT_FALSE(PathExists(ProfileFolder() + "/bookmarks.cbm"));
}

class CliBrowsersTest : public CliTest {
protected:
    CliBrowsersTest() {
        home.Environment().Unset("DISPLAY");
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.Home());
        // Netscape 6 is looked for on PATH and in folders no test machine has.
        netscape = Program("bin/netscape6");
        home.Environment().Set("PATH", home.Folder() / "bin");
        bookmarks = home.Folder().Write(
            "ns/bookmarks.html", "<DL><p>\n    <DT><A HREF=\"http://ns/\">NS</A>\n</DL><p>\n");
        home.Folder().Write("home/Favorites/Fav.url", "[InternetShortcut]\r\nURL=http://fav/\r\n");
    }

    // Writes a shell script stub below the home folder and makes it executable with mode 0755.
    // Returns its path.
    std::string Program(const std::string& name) {
        const std::string path = home.Folder().Write(name, "#!/bin/sh\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // Reloads the settings file on each call, so it always shows what the last run wrote. An
    // absent section or key reads as "<missing>".
    std::string Setting(const std::string& section, const std::string& key) const {
        return IniFile::Load(ProfileFolder() + "/corvonest.cps")
            .Get(section, key)
            .value_or("<missing>");
    }

    std::string netscape;
    std::string bookmarks;
};

TEST_F(CliBrowsersTest, UsageErrors) {
    // Each list is a bad command line: a surplus argument, a missing kind or path, an unaccepted
    // kind, an empty path or name, a repeated --discard, or a remove with no name, two names or an
    // empty name.
    const std::vector<std::vector<std::string>> kCases = {
        {"browsers", "x"},
        {"add"},
        {"add", "firefox"},
        {"add", "opera", "/x"},
        {"add", "netscape", "/x"},
        {"add", "4", "/x"},
        {"add", "firefox", ""},
        {"add", "firefox", "/x", "Name", "extra"},
        {"add", "firefox", "/x", ""},
        {"add", "firefox", "/x", "--discard", "--discard"},
        {"remove"},
        {"remove", "A", "B"},
        {"remove", ""},
    };
    for (const auto& arguments : kCases) {
        Outcome outcome = RunCli(arguments);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(outcome.errors.find("Usage: corvonest-cli"), std::string::npos);
    }
}

TEST_F(CliBrowsersTest, AddListAndRemove) {
    Outcome listed = RunCli({"browsers"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    // Whatever else the machine has installed shows too; these two are the test's own.
    EXPECT_EQ(listed.out.rfind("Browsers registered in the profile \"Default\":\n  none\n"
                               "Found on this system:\n  favorites " +
                                   home.Home() + "/Favorites\n",
                               0),
              0u)
        << listed.out;
    EXPECT_NE(listed.out.find("\n  netscape6 program " + netscape + "\n"), std::string::npos);

    Outcome added = RunCli({"add", "netscape6", bookmarks, "Old Netscape"});
    ASSERT_EQ(added.status, 0) << added.errors;
    EXPECT_NE(added.out.find("Registered \"Old Netscape\" as Browser 1.\n"), std::string::npos);
    EXPECT_NE(added.out.find("\nImport new browser completed.\n"), std::string::npos);
    // The kind can be given as a number, and $FAVORITES$ is resolved to home/Favorites.
    Outcome favorites = RunCli({"add", "1", "$FAVORITES$"});
    ASSERT_EQ(favorites.status, 0) << favorites.errors;
    EXPECT_EQ(Setting("Browser 2", "Name"), "Internet Explorer") << "the kind's name by default";
    EXPECT_EQ(Setting("Browser 2", "BookPath"), home.Home() + "/Favorites");
    EXPECT_EQ(Setting("Browser 1", "AppPath"), netscape);
    // The two registrations took ids 1 and 2 in order.
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;");
    EXPECT_NE(home.Folder().Read("ns/bookmarks.html").find("http://fav/"), std::string::npos)
        << "the first import brought both into step";

    listed = RunCli({"browsers"});
    EXPECT_NE(listed.out.find("  1. \"Old Netscape\" netscape6 " + bookmarks + "\n     program " +
                              netscape + "\n  2. \"Internet Explorer\" favorites " + home.Home() +
                              "/Favorites\n"),
              std::string::npos)
        << listed.out;

    // With standard input from /dev/null, the confirmation is answered No. The run fails with
    // status 1 and the list stays as it was.
    Outcome unanswered = RunCli({"remove", "Old Netscape"});
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.errors.find("Remove synchronization of bookmarks in browser \"Old "
                                     "Netscape\"?\nNo terminal to answer on: No."),
              std::string::npos)
        << unanswered.errors;
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;");

    // "y\n" typed on a terminal confirms the removal.
    Outcome removed = RunCliOnTerminal({"remove", "Old Netscape"}, "y\n");
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_NE(removed.out.find("Removed \"Old Netscape\"."), std::string::npos);
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "2;");
    EXPECT_EQ(Setting("Browser 1", "Name"), "<missing>");
    // NextBrowserID reads 3, one past the highest id given, even though Browser 1 is gone.
    EXPECT_EQ(Setting("Corvonest", "NextBrowserID"), "3");

    Outcome unknown = RunCli({"remove", "Old Netscape"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.errors.find("No browser called \"Old Netscape\" is registered."),
              std::string::npos);
}

TEST_F(CliBrowsersTest, AddIsRefusedWithTheWizardsMessages) {
    // Registers NS first, so the duplicate-path and duplicate-name cases below have something to
    // collide with.
    ASSERT_EQ(RunCli({"add", "netscape6", bookmarks, "NS"}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const kCases[] = {
        {{"add", "netscape7", bookmarks},
         "Unable to locate the selected browser on this system.\n\nPlease verify the browser is "
         "installed then try again.\n"},
        {{"add", "netscape6", home.Folder() / "ns/missing.html"},
         "The specified bookmarks.html file does not exist.\n"},
        {{"add", "favorites", home.Folder() / "nowhere"},
         "The specified favorites folder does not exist.\n"},
        {{"add", "chromium", home.Folder() / "nowhere"},
         "The specified Bookmarks file does not exist.\n"},
        {{"add", "places", home.Folder() / "ns"},
         "The specified places.sqlite file does not exist.\n"},
        {{"add", "netscape6", home.Folder() / "ns/../ns/bookmarks.html", "Other"},
         "The specified bookmarks are already synchronized with Corvonest.\n"},
        {{"add", "favorites", "$FAVORITES$", "NS"}, "The specified browser name is not unique.\n"},
        {{"add", "favorites", "$FAVORITES$", "--discard"},
         "The browser's current bookmarks will be deleted.\nAre you sure?\nNo terminal to answer "
         "on: No.\n"},
    };
    for (const Case& c : kCases) {
        Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.arguments);
        // Standard error must match exactly: the wizard's message, then "Nothing was registered."
        EXPECT_EQ(outcome.errors, c.message + "Nothing was registered.\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;");
    // The refused --discard left the Favorites folder as it was.
    EXPECT_TRUE(IsFile(home.Home() + "/Favorites/Fav.url")) << "nothing was discarded";
}

TEST_F(CliBrowsersTest, DiscardAndProgramChoiceOnATerminal) {
    const std::string other = Program("bin2/netscape6");
    // Both folders hold a netscape6 stub, so the program offers two programs to choose from.
    home.Environment().Set("PATH", home.Folder() / "bin:" + home.Folder() / "bin2");
    ASSERT_EQ(RunCli({"add", "favorites", "$FAVORITES$", "IE"}).status, 0);
    const std::string before = home.Folder().Read("ns/bookmarks.html");

    // On the terminal, "2" picks the program from bin2 and "y" confirms the discard.
    Outcome outcome = RunCliOnTerminal({"add", "--discard", "netscape6", bookmarks}, "2\ny\n");
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    // The terminal turns each LF the program writes into CR LF, so the prompts are matched with
    // "\r\n".
    EXPECT_NE(outcome.out.find("Select correct path to browser's executable:\r\n  1. " + netscape +
                               "\r\n  2. " + other),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("The browser's current bookmarks will be deleted.\r\nAre you sure?"),
              std::string::npos);
    EXPECT_EQ(Setting("Browser 2", "AppPath"), other);
    const std::string after = home.Folder().Read("ns/bookmarks.html");
    EXPECT_NE(after.find("http://fav/"), std::string::npos);
    EXPECT_EQ(after.find("http://ns/"), std::string::npos) << "its own bookmarks were discarded";
    // The discarded bookmarks were first backed up: exactly one copy, in a Backup folder named
    // after the browser.
    const auto copies = ListFolderEntries(ProfileFolder() + "/Backup/Netscape 6");
    ASSERT_EQ(copies.size(), 1u);
    // The prefix home folder + "/" is cut off, because Read takes a path relative to the home
    // folder.
    EXPECT_EQ(home.Folder().Read(copies[0].path.substr(home.Folder().Path().size() + 1)), before);
}

// The profiles of today's browsers are found, listed, added by folder and brought into step.
TEST_F(CliBrowsersTest, AddChromiumAndFirefoxProfiles) {
    // Left unset, so Chrome's profile is looked for in the config folder laid out below.
    home.Environment().Unset("CHROME_CONFIG_HOME");
    const TempFolder& folder = home.Folder();
    // Local State names the Default profile "Person 1", which is the name the listing must show.
    folder.Write("config/google-chrome/Local State",
                 R"({"profile": {"info_cache": {"Default": {"name": "Person 1"}}}})");
    const std::string chrome =
        folder.Write("config/google-chrome/Default/Bookmarks",
                     testing_chromium::ChromiumFile({{"Chrome", "http://chrome/"}}));
    folder.Write("config/google-chrome/Default/Preferences", "{}");
    // profiles.ini points at its profile by a path relative to the file (IsRelative=1), so the
    // places database lives in abcd.default-release.
    folder.Write("home/.mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n"
                 "Default=1\n");
    const std::string firefox = home.Home() + "/.mozilla/firefox/abcd.default-release";
    ASSERT_TRUE(CreateFolderTree(firefox));
    ASSERT_TRUE(places_fixture::CreateEmpty(firefox + "/places.sqlite", 80));

    Outcome listed = RunCli({"browsers"});
    ASSERT_EQ(listed.status, 0) << listed.errors;
    EXPECT_NE(listed.out.find("\n  chromium Google Chrome \"Person 1\" " + chrome + "\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\n  places Firefox \"default-release\" " + firefox + "\n"),
              std::string::npos)
        << listed.out;

    // Registered by its profile folder; the settings must then point at the Bookmarks file inside
    // that folder.
    Outcome added = RunCli({"add", "chromium", folder / "config/google-chrome/Default"});
    ASSERT_EQ(added.status, 0) << added.errors;
    EXPECT_NE(added.out.find("Registered \"Chromium\" as Browser 1.\n"), std::string::npos);
    // Id 11 with a profile folder. Once added, the first import puts Chrome's link into the empty
    // places database.
    added = RunCli({"add", "11", firefox});
    ASSERT_EQ(added.status, 0) << added.errors << added.out;
    EXPECT_NE(added.out.find("\nImport new browser completed.\n"), std::string::npos);
    EXPECT_EQ(Setting("Browser 1", "BookPath"), chrome) << "the profile's Bookmarks file";
    EXPECT_EQ(Setting("Browser 1", "Type"), "10");
    EXPECT_EQ(Setting("Browser 2", "Name"), "Firefox (places)");
    EXPECT_EQ(Setting("Browser 2", "BookPath"), firefox);
    EXPECT_EQ(Setting("Browser 2", "AppPath"), "");
    EXPECT_EQ(places_fixture::Query(firefox + "/places.sqlite",
                                    "SELECT p.url FROM moz_bookmarks b JOIN moz_places p ON "
                                    "p.id = b.fk"),
              "http://chrome/\n")
        << "the first import brought both into step";
    EXPECT_TRUE(places_fixture::Consistent(firefox + "/places.sqlite"));

    listed = RunCli({"browsers"});
    EXPECT_NE(listed.out.find("  1. \"Chromium\" chromium " + chrome +
                              "\n  2. \"Firefox "
                              "(places)\" places " +
                              firefox + "\n"),
              std::string::npos)
        << listed.out;

    // The same bookmarks by another way, and a profile whose browser is running.
    Outcome taken = RunCli({"add", "places", firefox + "/places.sqlite", "Again"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.errors,
              "The specified bookmarks are already synchronized with Corvonest.\nNothing was "
              "registered.\n");
    const std::string brave = folder.Write("config/BraveSoftware/Brave-Browser/Default/Bookmarks",
                                           testing_chromium::ChromiumFile({}));
    char hostName[256] = {};
    // The buffer is zeroed and one byte is held back, so the host name always ends in a null.
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
    // SingletonLock points at "<host name>-<pid of this test>", a process alive during the run.
    // The expected refusal shows the program takes Brave as running.
    ASSERT_EQ(symlink((std::string(hostName) + "-" + std::to_string(getpid())).c_str(),
                      (folder / "config/BraveSoftware/Brave-Browser/SingletonLock").c_str()),
              0);
    Outcome running = RunCli({"add", "chromium", brave, "Brave"});
    EXPECT_EQ(running.status, 1);
    EXPECT_EQ(running.errors,
              "The browser is running with these bookmarks.\n\nPlease close the browser then try "
              "again.\nNothing was registered.\n");
    // Neither refusal registered anything, so the list still holds only ids 1 and 2.
    EXPECT_EQ(Setting("Corvonest", "Browsers"), "1;2;");
}

}  // namespace
