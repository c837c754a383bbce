// Tests of EventLog: the lines shown, the lines kept for the file, and the appending saves.
#include "sync/event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "support/blocking_guard.h"
#include "support/temp_folder.h"

namespace {

class RecordingView : public EventLogView {
public:
    void AppendText(const std::string& text) override { shown += text; }

    std::string shown;
};

TEST(EventLogTest, ShowsEveryLineAndKeepsOnlyThoseWrittenWhileSaving) {
    EventLog log;
    RecordingView view;
    log.SetView(&view);
    log.AppendLine("------------ 01/02/2024 03:04 PM ------------");
    log.SetSaveToFile(true);
    log.AppendLine("Synchronization started.");
    log.AppendLine("");
    log.SetSaveToFile(false);
    log.AppendLine("- Firefox Bookmarks backed up.");

    EXPECT_EQ(view.shown,
              "------------ 01/02/2024 03:04 PM ------------\r\nSynchronization started.\r\n\r\n"
              "- Firefox Bookmarks backed up.\r\n");
    EXPECT_EQ(log.PendingText(), "Synchronization started.\r\n\r\n");
}

TEST(EventLogTest, SaveLogOffNeverCreatesTheFile) {
    TempFolder folder;
    EventLog log;
    log.SetFilePath(folder / "corvonest.log");
    log.AppendLine("Synchronization started.");
    EXPECT_TRUE(log.SaveToFile());
    EXPECT_FALSE(PathExists(folder / "corvonest.log"));
}

TEST(EventLogTest, EachSaveAppendsItsBlockAfterTheEarlierOnes) {
    TempFolder folder;
    std::string path = folder.Write("corvonest.log", "Load started.\r\n");
    chmod(path.c_str(), 0640);
    EventLog log;
    log.SetFilePath(path);
    log.SetSaveToFile(true);

    log.AppendLine("Synchronization started.");
    log.AppendLine("Synchronization completed.");
    ASSERT_TRUE(log.SaveToFile());
    EXPECT_EQ(log.PendingText(), "");
    log.AppendLine("Import started.");
    ASSERT_TRUE(log.SaveToFile());

    EXPECT_EQ(folder.Read("corvonest.log"),
              "Load started.\r\nSynchronization started.\r\nSynchronization completed.\r\n"
              "Import started.\r\n");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "appended in place, not replaced";
}

TEST(EventLogTest, NewFileGetsReadWriteBitsMaskedByTheUmask) {
    TempFolder folder;
    EventLog log;
    log.SetFilePath(folder / "corvonest.log");
    log.SetSaveToFile(true);
    log.AppendLine("Synchronization started.");
    mode_t previous = umask(027);
    bool saved = log.SaveToFile();
    umask(previous);
    ASSERT_TRUE(saved);
    struct stat info;
    ASSERT_EQ(stat((folder / "corvonest.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(EventLogTest, FileThatCannotBeOpenedKeepsTheLinesForTheNextSave) {
    struct Case {
        const char* what;
        const char* file;
        const char* blocker;  // a folder in the way, removed before the second save
    } kCases[] = {
        {"the path is a folder", "corvonest.log", "corvonest.log"},
        {"its folder is missing", "profile/corvonest.log", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.blocker != nullptr) {
            ASSERT_TRUE(CreateFolder(folder / c.blocker));
        }
        EventLog log;
        log.SetFilePath(folder / c.file);
        log.SetSaveToFile(true);
        log.AppendLine("Synchronization started.");
        EXPECT_FALSE(log.SaveToFile());
        EXPECT_FALSE(log.SaveToFile()) << "every attempt fails alike";
        EXPECT_EQ(log.PendingText(), "Synchronization started.\r\n");

        if (c.blocker != nullptr) {
            ASSERT_TRUE(RemoveFolder(folder / c.blocker));
        } else {
            ASSERT_TRUE(CreateFolder(FolderOf(folder / c.file)));
        }
        log.AppendLine("Synchronization completed.");
        EXPECT_TRUE(log.SaveToFile());
        EXPECT_EQ(folder.Read(c.file),
                  "Synchronization started.\r\nSynchronization completed.\r\n");
        EXPECT_EQ(log.PendingText(), "");
    }
}

TEST(EventLogTest, PipeInPlaceOfTheFileFailsTheSaveWithoutWaiting) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "corvonest.log").c_str(), 0600), 0);
    EventLog log;
    log.SetFilePath(folder / "corvonest.log");
    log.SetSaveToFile(true);
    log.AppendLine("Synchronization started.");
    bool saved = true;
    ASSERT_TRUE(
        FinishesWithoutBlocking(folder / "corvonest.log", [&] { saved = log.SaveToFile(); }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(log.PendingText(), "Synchronization started.\r\n");
}

TEST(EventLogTest, WriteErrorIsReportedAndKeepsTheLines) {
    // /dev/full opens for writing and refuses every byte.
    if (!PathExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    EventLog log;
    log.SetFilePath("/dev/full");
    log.SetSaveToFile(true);
    log.AppendLine("Synchronization started.");
    EXPECT_FALSE(log.SaveToFile());
    EXPECT_EQ(log.PendingText(), "Synchronization started.\r\n");
}

}  // namespace
