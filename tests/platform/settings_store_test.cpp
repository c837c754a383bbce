// Tests of SettingsStore: the reading rules, writes held until a flush, atomic and careful flushes.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

// kLong is longer than the 1023 characters that ReadString returns, so the cut can be seen.
const std::string kLong(2000, 'v');

const std::string kDocument =
    "[Corvonest]\r\n"
    "Text=  value with blanks  \r\n"
    "Quoted=\"  kept  \"\r\n"
    "Empty=\r\n"
    "Number=42abc\r\n"
    "Negative= -7\r\n"
    "Huge=99999999999\r\n"
    "Word=yes\r\n"
    "One=1\r\n"
    "Two=2\r\n"
    "Path=%CORVO_DIR%\\sub\r\n"
    "Long=" +
    kLong +
    "\r\n"
    "[Other]\r\n"
    "Text=other\r\n";

class SettingsStoreTest : public ::testing::Test {
protected:
    // A fixed CORVO_DIR makes every expanded value known in advance: "%CORVO_DIR%\sub" reads as
    // "/data\sub".
    SettingsStoreTest() { environment.Set("CORVO_DIR", "/data"); }

    ScopedEnvironment environment;
    TempFolder folder;
};

// Sections and keys match without regard to case, and blanks are trimmed but quoted blanks kept.
// An empty value falls back to the default just as a missing one does. Both %NAME% and $NAME are
// expanded, in the default as well, and the result is cut to 1023 characters.
TEST_F(SettingsStoreTest, ReadString) {
    SettingsStore store(folder.Write("s.cps", kDocument));
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        std::string value;
    } const kCases[] = {
        {"corvonest", "TEXT", "d", "value with blanks"},
        {"Corvonest", "Quoted", "d", "  kept  "},
        {"Corvonest", "Empty", "d", "d"},
        {"Corvonest", "Missing", "d", "d"},
        {"Corvonest", "Missing", "$CORVO_DIR/x", "/data/x"},  // the default is expanded too
        {"Corvonest", "Path", "", "/data\\sub"},
        {"Corvonest", "Long", "", std::string(1023, 'v')},
        {"Other", "Text", "d", "other"},
        {"Nowhere", "Text", "d", "d"},
    };
    for (const Case& c : kCases) {
        // SetSection chooses the section that each following ReadString call reads from.
        store.SetSection(c.section);
        EXPECT_EQ(store.ReadString(c.key, c.defaultValue), c.value) << c.section << "/" << c.key;
    }
    store.SetSection("Corvonest");
    // ReadRawString returns the value unexpanded.
    EXPECT_EQ(store.ReadRawString("Path", ""), "%CORVO_DIR%\\sub");
}

// ReadInt takes leading digits ("42abc" gives 42), allows a blank before the sign, and clamps
// "99999999999" to 2147483647. Non-numeric text reads as 0 rather than the default, and only an
// empty or missing value gives the default. ReadFlag is true only for a value of 1, so "2" is
// false, while empty and missing take the default.
TEST_F(SettingsStoreTest, ReadIntAndFlag) {
    SettingsStore store(folder.Write("s.cps", kDocument));
    store.SetSection("Corvonest");
    struct Case {
        const char* key;
        int32_t defaultValue;
        int32_t value;
        bool flag;  // ReadFlag with a default of defaultValue != 0
    } const kCases[] = {
        {"Number", 5, 42, false}, {"Negative", 5, -7, false}, {"Huge", 5, 2147483647, false},
        {"Word", 1, 0, false},    {"Text", 1, 0, false},      {"One", 0, 1, true},
        {"Two", 0, 2, false},     {"Empty", 1, 1, true},      {"Missing", 1, 1, true},
        {"Missing", 0, 0, false}, {"Path", 1, 0, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(store.ReadInt(c.key, c.defaultValue), c.value) << c.key;
        EXPECT_EQ(store.ReadFlag(c.key, c.defaultValue != 0), c.flag) << c.key;
    }
}

// Writes are held in memory: before Flush the file reads as empty. Flush writes CRLF lines and
// stores the quotes and backslash of ProxyHost as given.
TEST_F(SettingsStoreTest, WritesReachTheFileOnlyOnFlush) {
    std::string path = folder / "new.cps";
    SettingsStore store(path);
    store.SetSection("Corvonest");
    store.WriteInt("NumBackups", 12);
    store.WriteString("ProxyHost", "C:\\proxy \"as is\"");
    store.SetSection("Browser 3");
    store.WriteString("Name", "Firefox");
    EXPECT_EQ(folder.Read("new.cps"), "") << "nothing on disk before the flush";
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(folder.Read("new.cps"),
              "[Corvonest]\r\nNumBackups=12\r\nProxyHost=C:\\proxy \"as is\"\r\n"
              "[Browser 3]\r\nName=Firefox\r\n");

    // A second store on the same file matches "numbackups" to the existing "NumBackups" and keeps
    // that spelling. It appends the new SaveLog and drops the whole Browser 3 section in one
    // flush.
    SettingsStore again(path);
    again.SetSection("CORVONEST");
    again.WriteInt("numbackups", 3);
    again.WriteInt("SaveLog", 1);
    again.DeleteSection("browser 3");
    ASSERT_TRUE(again.Flush());
    EXPECT_EQ(folder.Read("new.cps"),
              "[Corvonest]\r\nNumBackups=3\r\nProxyHost=C:\\proxy \"as is\"\r\nSaveLog=1\r\n");
}

// Reading a default and deleting an absent section change nothing, so Flush succeeds without
// creating the file.
TEST_F(SettingsStoreTest, ReadingCreatesNothing) {
    SettingsStore store(folder / "absent.cps");
    store.SetSection("Corvonest");
    EXPECT_EQ(store.ReadInt("NumBackups", 30), 30);
    store.DeleteSection("Browser 1");
    EXPECT_TRUE(store.Flush());
    struct stat info;
    EXPECT_NE(stat((folder / "absent.cps").c_str(), &info), 0);
}

TEST_F(SettingsStoreTest, UnchangedValuesLeaveTheFileAlone) {
    // LF line ends written by hand survive a save that changes nothing.
    std::string path = folder.Write("s.cps", "[Corvonest]\nSaveLog=1\n");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    SettingsStore store(path);
    store.SetSection("Corvonest");
    store.WriteInt("SaveLog", 1);
    ASSERT_TRUE(store.Flush());
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode shows that the file was not replaced by a new one, not merely that its bytes
    // match.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(folder.Read("s.cps"), "[Corvonest]\nSaveLog=1\n");
}

TEST_F(SettingsStoreTest, FailedFlushesWriteNothing) {
    SettingsStore orphan(folder / "missing/folder.cps");
    orphan.SetSection("Corvonest");
    orphan.WriteInt("x", 1);
    // Flush reports failure when the file's folder does not exist.
    EXPECT_FALSE(orphan.Flush()) << "the folder is not created";

    std::string path = folder.Write("locked.cps", "[Corvonest]\r\nx=1\r\n");
    // The file is made read-only while its folder stays writable. Flush must still refuse, and the
    // old content must stay.
    chmod(path.c_str(), 0444);
    SettingsStore locked(path);
    locked.SetSection("Corvonest");
    locked.WriteInt("x", 2);
    EXPECT_FALSE(locked.Flush()) << "a read-only file is not replaced";
    EXPECT_EQ(folder.Read("locked.cps"), "[Corvonest]\r\nx=1\r\n");
}

}  // namespace
