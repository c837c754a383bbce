// Tests of the protected form of secrets: round trips, the key file and values that cannot open.
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "support/blocking_guard.h"
#include "support/scoped_environment.h"

namespace {

// Returns the permission bits, including the set-id and sticky bits, of the path itself without
// following a link, or 0 when it cannot be read, so a missing key never matches 0600.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Gives the clear text when UnprotectText succeeds, and otherwise wraps what it left behind in
// angle brackets: "<>" means a failure that emptied the output, while "<left over>" would mean one
// that left it untouched.
std::string Unprotected(const std::string& stored) {
    std::string clear = "left over";
    return UnprotectText(stored, clear) ? clear : "<" + clear + ">";
}

class DataProtectionTest : public ::testing::Test {
protected:
    // A failed ProtectText marks the test failed but still returns its output, so the checks after
    // it still run.
    std::string Protected(const std::string& clear) {
        std::string stored;
        EXPECT_TRUE(ProtectText(clear, stored));
        return stored;
    }

    IsolatedHome home;
    std::string keyPath = home.ProgramData() + "/corvonest.key";
};

TEST_F(DataProtectionTest, RoundTripsAndMakesThePrivateKeyOnce) {
    ASSERT_EQ(ProtectionKeyPath(), keyPath);
    // With a umask of 0, a file made with loose permissions would stay world-readable; the mode
    // check below shows that the key is 0600 anyway. The umask is restored at once so later steps
    // keep the usual one.
    mode_t previous = umask(0);  // the key must stay private whatever the umask says
    std::string first = Protected("s3cret p\xc3\xa4ssword");
    umask(previous);
    EXPECT_TRUE(first.starts_with("enc1:")) << first;
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_EQ(ModeOf(keyPath), 0600u);
    std::string key;
    ASSERT_TRUE(ReadWholeFile(keyPath, key));
    EXPECT_EQ(key.size(), 32u);

    // Protects the same text a second time; the stored forms must differ, both must open, and the
    // key file must be the same bytes as before.
    std::string second = Protected("s3cret p\xc3\xa4ssword");
    EXPECT_NE(first, second) << "every value has its own nonce";
    EXPECT_EQ(Unprotected(first), "s3cret p\xc3\xa4ssword");
    EXPECT_EQ(Unprotected(second), "s3cret p\xc3\xa4ssword");
    std::string sameKey;
    ReadWholeFile(keyPath, sameKey);
    EXPECT_EQ(sameKey, key);

    EXPECT_EQ(Unprotected(Protected("")), "");
    // An embedded NUL and a byte above ASCII must survive the round trip.
    EXPECT_EQ(Unprotected(Protected(std::string("\0\xff", 2))), std::string("\0\xff", 2));
}

TEST_F(DataProtectionTest, ValuesThatCannotOpenReadAsEmpty) {
    std::string stored = Protected("secret");
    std::string altered = stored;
    // Byte 10 lies past the five-character "enc1:" prefix, and swapping 'A' and 'B' makes sure it
    // really changes.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    // A changed byte, a value cut short by 4, a bare prefix, text that cannot decode, a body too
    // short and plain unprefixed text must all fail and leave the output empty.
    const std::string kCases[] = {
        altered, stored.substr(0, stored.size() - 4), "enc1:", "enc1:!!!!", "enc1:AAAA", "secret",
    };
    for (const std::string& value : kCases) {
        EXPECT_EQ(Unprotected(value), "<>") << value;
    }
}

// Reading without the key fails and does not create one; the next ProtectText makes a new key that
// cannot open what the old one sealed.
TEST_F(DataProtectionTest, LostKeyIsNotRemadeOnReading) {
    std::string stored = Protected("secret");
    ASSERT_TRUE(RemoveFile(keyPath));
    EXPECT_EQ(Unprotected(stored), "<>");
    EXPECT_FALSE(PathExists(keyPath));

    std::string fresh = Protected("other");
    EXPECT_EQ(Unprotected(fresh), "other");
    EXPECT_EQ(Unprotected(stored), "<>") << "sealed with the lost key";
}

TEST_F(DataProtectionTest, BrokenKeyFileIsReplacedOnlyWhenItCannotBeAKey) {
    // A key file of the wrong length is replaced, and the new one is made 0600.
    home.Folder().Write("data/Corvonest/corvonest.key", "short");
    EXPECT_EQ(Unprotected(Protected("a")), "a") << "sealed with a new key";
    EXPECT_EQ(ModeOf(keyPath), 0600u);

    chmod(keyPath.c_str(), 0644);
    std::string stored = Protected("b");
    EXPECT_EQ(ModeOf(keyPath), 0600u) << "a loosened key is tightened";

    ASSERT_TRUE(RemoveFile(keyPath));
    // A folder where the key should be makes ProtectText fail and empty its output; the folder is
    // not removed.
    ASSERT_TRUE(CreateFolder(keyPath));
    std::string none = "x";
    EXPECT_FALSE(ProtectText("c", none));
    EXPECT_EQ(none, "");
    EXPECT_TRUE(IsRealFolder(keyPath)) << "something else in the way is left alone";
}

TEST_F(DataProtectionTest, PipeInPlaceOfTheKeyIsUnreadableAndLeftAlone) {
    std::string stored = Protected("secret");
    ASSERT_TRUE(RemoveFile(keyPath));
    ASSERT_EQ(mkfifo(keyPath.c_str(), 0600), 0);
    std::string clear = "x";
    bool opened = true;
    // The guard is handed the pipe's path with the call; the assertion needs the call to return
    // rather than hang on the pipe, and afterwards the pipe must still be there.
    ASSERT_TRUE(FinishesWithoutBlocking(keyPath, [&] { opened = UnprotectText(stored, clear); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(clear, "");
    struct stat info;
    ASSERT_EQ(lstat(keyPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
